/*
 * Pins down the arithmetic between Kelvin and the temperature slider. The slider counts in mireds
 * (1,000,000 / K) relative to the as-shot value and runs from -150 to 150, so the reachable Kelvin
 * range depends on the photo. The tests cover that range, the way back from typed Kelvin, the
 * as-shot values that are rejected, and the texts shown.
 */
#include "panels/Kelvin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace panels;

TEST(Kelvin, BoundsFollowTheAsShotValue)
{
    // 5000 K is 200 mireds, so the ends are 350 and 50 mireds, or about 2857 K and 20000 K.
    const auto at5000 = kelvinBounds(5000);
    EXPECT_NEAR(at5000.lower, 1'000'000.0 / 350, 1e-9);
    EXPECT_NEAR(at5000.upper, 20000, 1e-9);
    // 8000 K is 125 mireds, and 125 - 150 is negative, which has no Kelvin value; the upper bound
    // becomes 50000.
    const auto at8000 = kelvinBounds(8000);
    EXPECT_NEAR(at8000.lower, 1'000'000.0 / 275, 1e-9);
    EXPECT_EQ(at8000.upper, 50000) << "past the mired scale's end";
    // At about 667 mireds both ends, near 1224 K and 1935 K, fall under the floor of 2000, so the
    // range shrinks to one point.
    const auto at1500 = kelvinBounds(1500);
    EXPECT_EQ(at1500.lower, 2000);
    EXPECT_EQ(at1500.upper, 2000);
}

TEST(Kelvin, TypedKelvinBecomesAClampedShift)
{
    EXPECT_NEAR(temperatureShift(6500, 5000), 200 - 1'000'000.0 / 6500, 1e-9);
    EXPECT_NEAR(temperatureShift(6500, 5000), 46.15, 0.01);
    EXPECT_EQ(temperatureShift(100000, 5000), 150);
    EXPECT_EQ(temperatureShift(1000, 5000), -150);
    // Input that is not finite gives no shift instead of being clamped to an end.
    EXPECT_EQ(temperatureShift(std::numeric_limits<double>::quiet_NaN(), 5000), 0);
    EXPECT_EQ(temperatureShift(std::numeric_limits<double>::infinity(), 5000), 0);
}

TEST(Kelvin, AnAsShotValueThatIsNotPositiveAndFiniteCountsAsAbsent)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const std::optional<double> bad : {std::optional<double>{}, std::optional(nan), std::optional(0.0),
                                            std::optional(-5000.0),
                                            std::optional(std::numeric_limits<double>::infinity())})
        EXPECT_FALSE(usableAsShotKelvin(bad).has_value());
    EXPECT_EQ(usableAsShotKelvin(5000.0), 5000.0);
}

TEST(Kelvin, ValueTextsByFormat)
{
    using Format = core::AdjustmentSpec::Format;
    struct Case {
        Format format;
        double value;
        std::optional<double> asShot;
        const char* text;
    };
    // The sign follows the rounded number, so -0.3 reads "0" and 0.004 reads "0.00 EV". A Kelvin
    // format without an as-shot value falls back to the signed number.
    const Case cases[] = {
        {Format::signedNumber, 0.49, {}, "0"},    {Format::signedNumber, -0.3, {}, "0"},
        {Format::signedNumber, 12.4, {}, "+12"},  {Format::signedNumber, -37.6, {}, "-38"},
        {Format::ev, 0.004, {}, "0.00 EV"},       {Format::ev, 0.5, {}, "+0.50 EV"},
        {Format::ev, -1.256, {}, "-1.26 EV"},     {Format::kelvin, 0, 5000.0, "5000 K"},
        {Format::kelvin, 150, 8000.0, "50000 K"}, {Format::kelvin, 12, {}, "+12"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueText(c.format, c.value, c.asShot).toStdString(), c.text) << c.value;
}
