/*
 * Checks the order and the labels of the values a filter offers, with the empty name and the focal
 * length 0 standing for unknown.
 */
#include "browser/FilterValues.h"

#include <gtest/gtest.h>

namespace browser {
namespace {

TEST(FilterValues, UnknownComesLastAndChosenValuesStayListed)
{
    EXPECT_EQ(filterNameValues({"", "Canon EOS 450D", "Apple iPhone 6 Plus"}, {"Pentax *ist D"}),
              (std::vector<std::string>{"Apple iPhone 6 Plus", "Canon EOS 450D", "Pentax *ist D", ""}));
    // Digits compare as numbers, so 2 comes before 10, and a value both present and chosen is
    // listed once.
    EXPECT_EQ(filterNameValues({"IMG 10", "IMG 2"}, {"IMG 2"}), (std::vector<std::string>{"IMG 2", "IMG 10"}));
    EXPECT_EQ(filterFocalValues({0, 50, 4.25}, {35, 50}), (std::vector<double>{4.25, 35, 50, 0}));
}

TEST(FilterValues, Labels)
{
    // A fixed locale keeps the decimal point the same on every machine.
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    EXPECT_EQ(filterFocalLabel(4.25, english), "4.25 mm");
    EXPECT_EQ(filterFocalLabel(35, english), "35 mm");
    EXPECT_EQ(filterFocalLabel(0, english), "Unknown");
    EXPECT_EQ(filterNameLabel(""), "Unknown");
    EXPECT_EQ(filterFormatLabel("Bitmap"), "JPEG / HEIC / other images");
    EXPECT_EQ(filterFormatLabel("RAW"), "RAW");
}

} // namespace
} // namespace browser
