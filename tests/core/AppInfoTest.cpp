/*
 * Checks how application details are read from a JSON object and what stands in for values that
 * are missing or of the wrong type. Most tests pass small hand-made objects to the reader and look
 * at the fields that come back. The last one reads the list compiled into the program and the
 * shared instance, so its result depends on the build having filled in the values.
 */
#include "core/AppInfo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace core;

// A missing, empty or non-string value is treated alike: version becomes "dev", build becomes "0",
// and the analysis version stays absent. Numbers are not converted, so a version given as the
// number 1.4 also yields "dev".
TEST(AppInfo, TextValuesNeedANonEmptyString)
{
    struct Case {
        const char* name;
        nlohmann::json info;
        std::string version;
        std::string build;
        std::optional<std::string> analysisVersion;
    };
    const Case cases[] = {
        {"all present",
         {{"CFBundleShortVersionString", "1.4"}, {"CFBundleVersion", "212"}, {"QVAnalysisVersion", "7"}},
         "1.4", "212", "7"},
        {"all missing", nlohmann::json::object(), "dev", "0", std::nullopt},
        {"empty strings",
         {{"CFBundleShortVersionString", ""}, {"CFBundleVersion", ""}, {"QVAnalysisVersion", ""}},
         "dev", "0", std::nullopt},
        {"not strings",
         {{"CFBundleShortVersionString", 1.4}, {"CFBundleVersion", 212}, {"QVAnalysisVersion", true}},
         "dev", "0", std::nullopt},
        {"not an object", nlohmann::json::array({"CFBundleShortVersionString", "1.4"}), "dev", "0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AppInfo info = AppInfo::fromInfo(c.info);
        EXPECT_EQ(info.version, c.version);
        EXPECT_EQ(info.build, c.build);
        EXPECT_EQ(info.analysisVersion, c.analysisVersion);
        // No case supplies these keys, so the fields must stay at their empty state even when the
        // input is not an object.
        EXPECT_FALSE(info.isBeta);
        EXPECT_FALSE(info.websiteURL);
        EXPECT_FALSE(info.telemetryAppID);
    }
}

// There is no conversion from truthy values: the text "true" and the number 1 both leave the flag
// off.
TEST(AppInfo, BetaCountsOnlyATrueBoolean)
{
    struct Case {
        const char* name;
        nlohmann::json value;
        bool isBeta;
    };
    const Case cases[] = {
        {"true", true, true},
        {"false", false, false},
        {"the string true", "true", false},
        {"the number 1", 1, false},
        {"null", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppInfo::fromInfo({{"QVBeta", c.value}}).isBeta, c.isBeta);
    }
    EXPECT_FALSE(AppInfo::fromInfo(nlohmann::json::object()).isBeta);
}

// A scheme is required, so a bare host name is refused, while a mailto address passes without
// having a host. A space in the host or an unclosed bracket makes the URL invalid.
TEST(AppInfo, WebsiteMustBeAnAbsoluteURL)
{
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"https://vellomarine.example/help?from=app", true},
        {"mailto:team@vellomarine.example", true},
        {"not a url", false},
        {"vellomarine.example", false},
        {"https://exa mple.com", false},
        {"http://[::1", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = AppInfo::fromInfo({{"QVWebsiteURL", c.text}}).websiteURL;
        ASSERT_EQ(url.has_value(), c.valid);
        if (url) {
            // The accepted address must come back as the same text, with its query intact.
            EXPECT_EQ(url->toString().toStdString(), c.text);
        }
    }
}

TEST(AppInfo, AddressesAndTelemetryValuesAreOptionalTexts)
{
    const AppInfo info = AppInfo::fromInfo({
        {"QVContactEmail", "hello@vellomarine.example"},
        {"QVFeedbackEmail", ""},
        {"QVTelemetryAppID", "A1B2"},
        {"QVTelemetryNamespace", 5},
    });
    EXPECT_EQ(info.contactEmail, "hello@vellomarine.example");
    EXPECT_FALSE(info.feedbackEmail);
    EXPECT_EQ(info.telemetryAppID, "A1B2");
    EXPECT_FALSE(info.telemetryNamespace);
}

TEST(AppInfo, TheCompiledInListIsFilledInByTheBuild)
{
    // With exceptions turned off, malformed JSON gives a discarded value, which is not an object.
    // The next line then fails and prints the text.
    const auto info = nlohmann::json::parse(compiledInfoList(), nullptr, false);
    ASSERT_TRUE(info.is_object()) << compiledInfoList();
    for (const char* key : {"CFBundleShortVersionString", "CFBundleVersion", "QVBeta", "QVAnalysisVersion",
                            "QVWebsiteURL", "QVContactEmail", "QVFeedbackEmail", "QVTelemetryAppID",
                            "QVTelemetryNamespace"})
        EXPECT_TRUE(info.contains(key)) << key;

    const AppInfo& shared = AppInfo::shared();
    // "dev" is the fallback for an unusable version, so seeing it here would mean that no real
    // version arrived.
    EXPECT_NE(shared.version, "dev");
    EXPECT_EQ(shared.version.find('@'), std::string::npos) << "a placeholder was left unfilled";
    EXPECT_EQ(shared.build.find('@'), std::string::npos);
    // Comparing addresses shows that repeated calls return one and the same object.
    EXPECT_EQ(&shared, &AppInfo::shared());
}
