#include "pipeline/io/CaptureFallbacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace pipeline::io {
namespace {

TEST(CaptureFallbacks, ApexAperturesReadAsTheLensMarksThem)
{
    struct Case {
        double apex;
        double fNumber;
    };
    const Case cases[] = {
        {0, 1.0}, {1, 1.4}, {3, 2.8}, {11.0 / 3, 3.5}, {5, 5.6}, {16.0 / 3, 6.3}, {7, 11}, {9, 22},
        {4.5, 4.8},  // half stops have marks of their own
        {12, 64},    // beyond the table: two significant digits
        {3.1, 2.9},  // between stops: the same
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apex);
        EXPECT_DOUBLE_EQ(nominalFNumber(c.apex), c.fNumber);
    }
}

TEST(CaptureFallbacks, ReadWhatTheStandardTagsLack)
{
    struct Case {
        const char* name;
        std::function<void(Exiv2::ExifData&)> fill;
        std::function<std::optional<double>(const Exiv2::ExifData&)> read;
        std::optional<double> expected;
    };
    const Case cases[] = {
        // Canon's shot information codes APEX values in 1/32 steps, 0x0c and 0x14 being thirds.
        {"Canon shutter 1/203 s", [](auto& e) { e["Exif.CanonSi.ShutterSpeedValue"] = std::uint16_t(244); },
         fallbackExposureTime, std::exp2(-(7 + 2.0 / 3))},
        {"Canon shutter 5 s, a negative code", [](auto& e) { e["Exif.CanonSi.ShutterSpeedValue"] = std::uint16_t(0xFFB6); },
         fallbackExposureTime, std::exp2(74.0 / 32)},
        {"a bulb exposure counts in tenths", [](auto& e) {
             e["Exif.CanonSi.ShutterSpeedValue"] = std::uint16_t(0xFFB6);
             e["Exif.CanonSi.BulbDuration"] = std::uint16_t(300);
         }, fallbackExposureTime, 30},
        {"an unrecorded Canon shutter", [](auto& e) { e["Exif.CanonSi.ShutterSpeedValue"] = std::uint16_t(0); },
         fallbackExposureTime, std::nullopt},
        {"the APEX shutter value", [](auto& e) { e["Exif.Photo.ShutterSpeedValue"] = Exiv2::Rational(65, 10); },
         fallbackExposureTime, std::exp2(-6.5)},
        {"a standard exposure time is not read here", [](auto& e) { e["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 60); },
         fallbackExposureTime, std::nullopt},
        {"Canon aperture f/11", [](auto& e) { e["Exif.CanonSi.ApertureValue"] = std::uint16_t(224); },
         fallbackFNumber, 11},
        {"the APEX aperture value", [](auto& e) { e["Exif.Photo.ApertureValue"] = Exiv2::URational(5, 1); },
         fallbackFNumber, 5.6},
        {"Canon ISO, coded", [](auto& e) { e["Exif.CanonSi.ISOSpeed"] = std::uint16_t(160); }, fallbackIsoSpeed, 100},
        // As a D30 writes it: the focal length in the lens's focal units, which the camera
        // settings give (longest, shortest, units per mm).
        {"Canon focal length", [](auto& e) {
             Exiv2::UShortValue focal;
             focal.read("0 200 914 610");
             e.add(Exiv2::ExifKey("Exif.Canon.FocalLength"), &focal);
             Exiv2::UShortValue lens;
             lens.read("200 200 2");
             e.add(Exiv2::ExifKey("Exif.CanonCs.Lens"), &lens);
         }, fallbackFocalLength, 100},
        {"nothing anywhere", [](auto&) {}, fallbackFocalLength, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exiv2::ExifData exif;
        c.fill(exif);
        const auto read = c.read(exif);
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (read) {
            EXPECT_NEAR(*read, *c.expected, 1e-9 * *c.expected);
        }
    }
}

TEST(CaptureFallbacks, ALensNumberIsNoLensName)
{
    Exiv2::ExifData exif;
    exif["Exif.CanonCs.LensType"] = std::uint16_t(26); // several lenses share it
    EXPECT_EQ(fallbackLensName(exif), std::nullopt);
    exif["Exif.Canon.LensModel"] = "EF100mm f/2.8 Macro USM";
    EXPECT_EQ(fallbackLensName(exif), "EF100mm f/2.8 Macro USM");
}

} // namespace
} // namespace pipeline::io
