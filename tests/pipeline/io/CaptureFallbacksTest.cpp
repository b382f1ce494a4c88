/*
 * Checks the readers that recover exposure, aperture, ISO, focal length and lens from EXIF and
 * Canon maker-note tags, along with the helpers that round f-numbers and parse lens names. The
 * tests of tags build their Exiv2 data in memory, so no image file is involved. Most tests are
 * tables: a case fills an empty record, a reader runs on it, and the result is compared with an
 * expected optional, where nullopt means that the reader must report nothing.
 */
#include "pipeline/io/CaptureFallbacks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace pipeline::io {
namespace {

// An APEX aperture value v means an f-number of 2^(v/2), but lenses carry conventional marks.
// Value 5 is 5.657 and marked 5.6, and 9 is 22.6 and marked 22, where plain rounding to two digits
// would give 5.7 and 23.
TEST(CaptureFallbacks, ApexAperturesReadAsTheLensMarksThem)
{
    struct Case {
        double apex;
        double fNumber;
    };
    // The last two rows show the rounding at work: 12 gives exactly 2^6 = 64, and 3.1 gives 2.93,
    // which becomes 2.9.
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
    // Code 244 is 7 × 32 + 20, and 20 (0x14) counts as two thirds, not 20/32, hence 2^-(7 2/3) or
    // 1/203 s. Code 0xFFB6 is -74 as a signed 16-bit number; its remainder is no third, so it is
    // divided exactly: 2^(74/32), about 5 s. Aperture 224 / 32 is APEX 7, marked f/11, and ISO
    // code 160 / 32 is 5, the APEX speed value of ISO 100.
    const Case cases[] = {
        // Canon's shot information codes APEX values in 1/32 steps, 0x0c and 0x14 being thirds.
        {"Canon shutter 1/203 s", [](auto& e) { e["Exif.CanonSi.ShutterSpeedValue"] = std::uint16_t(244); },
         fallbackExposureTime, std::exp2(-(7 + 2.0 / 3))},
        {"Canon shutter 5 s, a negative code", [](auto& e) { e["Exif.CanonSi.ShutterSpeedValue"] = std::uint16_t(0xFFB6); },
         fallbackExposureTime, std::exp2(74.0 / 32)},
        {"a bulb exposure counts in tenths", [](auto& e) {
             // The same code as in the case before, which alone reads as 5 s. The bulb duration
             // must win over it: 300 tenths are 30 s.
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
             // The second number is the focal length in focal units: 200 units at 2 per mm make
             // 100 mm. Both tags are therefore needed.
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
        // Both optionals are dereferenced below, so they must agree on holding a value first. A
        // mismatch ends the whole test, not just this case.
        ASSERT_EQ(read.has_value(), c.expected.has_value());
        if (read) {
            // The tolerance is relative, so that a 1/203 s exposure is held to the same precision
            // as a 100 mm focal length. It needs positive expected values.
            EXPECT_NEAR(*read, *c.expected, 1e-9 * *c.expected);
        }
    }
}

TEST(CaptureFallbacks, ALensNumberIsNoLensName)
{
    Exiv2::ExifData exif;
    exif["Exif.CanonCs.LensType"] = std::uint16_t(26); // several lenses share it
    EXPECT_EQ(fallbackLensName(exif), std::nullopt);
    // The ambiguous number stays in the record; the name written out by the camera is returned as
    // it stands.
    exif["Exif.Canon.LensModel"] = "EF100mm f/2.8 Macro USM";
    EXPECT_EQ(fallbackLensName(exif), "EF100mm f/2.8 Macro USM");
}

/// Canon's camera settings as a body writes them: the lens number, the focal range (longest,
/// shortest, units per mm) and the widest aperture, with the shot's focal length.
void canonLens(Exiv2::ExifData& exif, std::uint16_t type, const char* range, std::uint16_t widestApex, const char* focal)
{
    exif["Exif.CanonCs.LensType"] = type;
    Exiv2::UShortValue lens;
    lens.read(range);
    exif.add(Exiv2::ExifKey("Exif.CanonCs.Lens"), &lens);
    // Coded in 1/32 steps like the shot's aperture: 96 is APEX 3 or f/2.8, and 128 is APEX 4 or
    // f/4.
    exif["Exif.CanonCs.MaxAperture"] = widestApex;
    Exiv2::UShortValue focalLength;
    focalLength.read(focal);
    exif.add(Exiv2::ExifKey("Exif.Canon.FocalLength"), &focalLength);
}

TEST(CaptureFallbacks, ALookedUpLensNameIsKeptOnlyWhereTheRecordAgrees)
{
    // A name exiv2's table gives a lens number stands for the lens only when the focal length,
    // the recorded range and the widest aperture fit it; else the file's range is what it says.
    struct Case {
        const char* name;
        std::function<void(Exiv2::ExifData&)> fill;
        std::optional<std::string> lens;
        std::optional<std::string> range;
    };
    // No case expects both a name and a range: a name that is kept leaves the range empty. Lens
    // number 251 recurs with different records, so the record and not the number decides. For the
    // compact, 227 / 32 and 682 / 32 give 7.1 and 21.3 mm.
    const Case cases[] = {
        // A D30 with a 16–35 mm lens at 31 mm, f/4 widest, whose number 251 the table gives to
        // a 70–200 mm lens (the shared file crw_a).
        {"the table's name contradicts the range, focal length and aperture",
         [](auto& e) { canonLens(e, 251, "35 16 1", 128, "0 31 914 610"); }, std::nullopt, "16\u201335 mm"},
        {"the same name where the record fits it",
         [](auto& e) { canonLens(e, 251, "200 70 1", 96, "0 100 914 610"); }, "Canon EF 70-200mm f/2.8L IS II USM",
         std::nullopt},
        {"only the aperture disagrees: f/4 widest is no f/2.8 lens",
         [](auto& e) { canonLens(e, 251, "200 70 1", 128, "0 100 914 610"); }, std::nullopt, "70\u2013200 mm"},
        {"a variable-aperture zoom at f/4.5 in the middle of its range",
         [](auto& e) { canonLens(e, 53, "55 18 1", 144, "0 36 914 610"); }, "Canon EF-S 18-55mm f/3.5-5.6 III", std::nullopt},
        {"a number the table names no lens for: the range",
         [](auto& e) { canonLens(e, 26, "100 100 1", 116, "0 100 914 610"); }, std::nullopt, "100 mm"},
        {"focal units of a compact: 32 per mm",
         [](auto& e) { canonLens(e, 26, "682 227 32", 149, "2 682 286 215"); }, std::nullopt, "7.1\u201321.3 mm"},
        {"no lens number (n/a): a built-in lens, no range of its own",
         [](auto& e) { canonLens(e, 65535, "682 227 32", 149, "2 682 286 215"); }, std::nullopt, std::nullopt},
        {"a camera-settings block exiv2 placed wrongly says nothing",
         [](auto& e) {
             // The first case's record, which gives 16–35 mm there. The one extra tag below must
             // silence both the name and the range.
             canonLens(e, 251, "35 16 1", 128, "0 31 914 610");
             e["Exif.CanonCs.0x0000"] = std::uint16_t(139);
         },
         std::nullopt, std::nullopt},
        {"the standard lens specification, without maker notes",
         [](auto& e) {
             Exiv2::URationalValue specification;
             // 240/10 and 700/10 are the 24 and 70 mm ends; the zero apertures must not keep the
             // range from being read.
             specification.read("240/10 700/10 0/1 0/1");
             e.add(Exiv2::ExifKey("Exif.Photo.LensSpecification"), &specification);
         },
         std::nullopt, "24\u201370 mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exiv2::ExifData exif;
        c.fill(exif);
        EXPECT_EQ(fallbackLensName(exif), c.lens);
        const auto range = fallbackLensRange(exif);
        EXPECT_EQ(range ? std::optional(focalRangeText(*range)) : std::nullopt, c.range);
    }
}

TEST(CaptureFallbacks, LensNamesSpellTheirRangeApertureAndConverter)
{
    struct Case {
        const char* name;
        std::optional<double> shortest, longest, wide, tele;
    };
    // A single focal length fills both ends of the range. A converter multiplies focal length and
    // f-number alike: 300 × 1.4 = 420 and 2.8 × 1.4 = 3.92. In the second name the digits follow
    // "EF-S" without a space and must still be found.
    const Case cases[] = {
        {"Canon EF 70-200mm f/2.8L IS II USM", 70, 200, 2.8, 2.8},
        {"EF-S18-55mm f/3.5-5.6 III", 18, 55, 3.5, 5.6},
        {"smc PENTAX-FA 77mm F1.8 Limited", 77, 77, 1.8, 1.8},
        {"Canon EF 300mm f/2.8L + 1.4x", 420, 420, 3.92, 3.92},
        {"Sigma Lens", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NamedLens lens = parseLensName(c.name);
        ASSERT_EQ(lens.focal.has_value(), c.shortest.has_value());
        if (lens.focal) {
            EXPECT_DOUBLE_EQ(lens.focal->shortest, *c.shortest);
            EXPECT_DOUBLE_EQ(lens.focal->longest, *c.longest);
            ASSERT_TRUE(lens.widestAtShortest && lens.widestAtLongest);
            EXPECT_NEAR(*lens.widestAtShortest, *c.wide, 1e-9);
            EXPECT_NEAR(*lens.widestAtLongest, *c.tele, 1e-9);
        }
    }
}

} // namespace
} // namespace pipeline::io
