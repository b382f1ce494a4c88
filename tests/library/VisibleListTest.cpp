// The visible list as filters and search narrow it, held against a plain reading of the rules:
// each photo of the scoped order in turn, its search text made afresh and matched token by
// token, its metadata looked up by path. The store keeps caches between rebuilds (search texts
// and metadata in step with the scoped order, the previous list's positions, the list itself
// reused in place), so the cases run one after another, narrowing, widening and repeating, across
// a scope change, a sort change, an edit and a favourite.

#include "PhotoFixtures.h"
#include "StoreHarness.h"

#include "library/SearchText.h"
#include "library/grid/SearchQuery.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

namespace fs = std::filesystem;
using library_testing::StoreHarness;

struct Shot {
    std::string camera; ///< Make and model; empty: no EXIF at all
    std::string lens;
    int focalTenths = 0;
    int iso = 0;
    std::string taken;
};

/// A folder of photos of several cameras, lenses, focal lengths and years, names with accents and
/// capitals, and RAW files whose metadata cannot be read.
fs::path makeMixedFolder(const StoreHarness& harness)
{
    const std::vector<Shot> shots{
        {"Canon|Canon EOS R5", "RF24-70mm F2.8 L IS USM", 350, 400, "2017:03:14 09:00:00"},
        {"NIKON CORPORATION|NIKON Z 6", "NIKKOR Z 50mm f/1.8 S", 500, 100, "2019:07:01 18:30:00"},
        {"FUJIFILM|X-T4", "XF23mmF1.4 R", 235, 3200, "2023:05:01 12:00:00"},
        {"Canon|Canon EOS 5D", "", 500, 800, "2017:12:24 22:10:00"},
        {"", "", 0, 0, ""},
    };
    const fs::path folder = harness.temp / "Mixed";
    const fs::path originals = harness.temp / "originals";
    fs::create_directories(folder);
    fs::create_directories(originals);
    for (std::size_t k = 0; k < shots.size(); ++k) {
        const Shot& shot = shots[k];
        const fs::path file = originals / ("shot" + std::to_string(k) + ".jpg");
        library_testing::writeJpegWithExif(file, 16 + int(k), 12, [&](Exiv2::ExifData& exif) {
            if (shot.camera.empty())
                return;
            const auto bar = shot.camera.find('|');
            exif["Exif.Image.Make"] = shot.camera.substr(0, bar);
            exif["Exif.Image.Model"] = shot.camera.substr(bar + 1);
            if (!shot.lens.empty())
                exif["Exif.Photo.LensModel"] = shot.lens;
            exif["Exif.Photo.FocalLength"] = Exiv2::URational(shot.focalTenths, 10);
            exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(shot.iso);
            exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
            exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 250);
            exif["Exif.Photo.DateTimeOriginal"] = shot.taken;
        });
    }
    const std::vector<std::string> prefixes{"IMG_", "DSC_", "Émile_", "img_"};
    for (int i = 0; i < 60; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%04d%s", prefixes[std::size_t(i) % prefixes.size()].c_str(), i * 7,
                      i % 9 == 0 ? ".JPG" : ".jpg");
        fs::copy_file(originals / ("shot" + std::to_string(std::size_t(i) % shots.size()) + ".jpg"), folder / name);
    }
    for (int i = 0; i < 4; ++i)
        std::ofstream(folder / ("RAW_" + std::to_string(i) + ".dng")) << "not a DNG";
    return folder;
}

// ---- The reference: the rules read plainly, nothing cached -------------------------------------

bool referenceFilter(const core::Photo& photo, const core::PhotoMeta* meta, const library::PhotoFilter& filter)
{
    const std::string camera = meta && meta->camera ? *meta->camera : std::string();
    const std::string lens = meta && meta->lens ? *meta->lens : std::string();
    const double focal = meta && meta->focalLength ? *meta->focalLength : 0.0;
    const std::string format = photo.isRaw ? "RAW" : "Bitmap";
    return (filter.cameras.empty() || filter.cameras.contains(camera))
        && (filter.lenses.empty() || filter.lenses.contains(lens))
        && (filter.focalLengths.empty() || filter.focalLengths.contains(focal))
        && (filter.formats.empty() || filter.formats.contains(format));
}

bool startsWord(std::string_view word, const std::string& token)
{
    return QString::fromStdString(token).size() >= 3 && word.starts_with(token);
}

bool referenceQuery(const std::string& text, const library::SearchQuery& query, bool edited, bool favorite)
{
    for (const std::string& token : query.tokens) {
        if (text.find(token) != std::string::npos)
            continue;
        if (edited && startsWord("edited", token))
            continue;
        if (favorite && (startsWord("favorite", token) || startsWord("favourite", token) || startsWord("heart", token)))
            continue;
        return false;
    }
    return true;
}

std::vector<std::string> referenceVisible(library::LibraryStore& store)
{
    const library::SearchQuery query = library::parseQuery(store.searchText());
    std::vector<std::string> names;
    for (const core::Photo& photo : store.scopedOrder()) {
        const auto record = store.meta().find(photo.url);
        const core::PhotoMeta* meta = record == store.meta().end() ? nullptr : &record->second;
        if (!referenceFilter(photo, meta, store.filter()))
            continue;
        const std::string text = library::photoSearchText(photo, meta);
        if (!referenceQuery(text, query, store.edits().contains(photo.url), store.favorites().contains(photo.url)))
            continue;
        names.push_back(photo.url.filename().string());
    }
    return names;
}

std::vector<std::string> shownNames(const library::LibraryStore& store)
{
    std::vector<std::string> names;
    for (const core::Photo& photo : store.visible())
        names.push_back(photo.url.filename().string());
    return names;
}

/// The list matches the reference, each photo is found at its own position, and the rebuild
/// counted as a new version.
void expectSameAsReference(library::LibraryStore& store, std::int64_t versionBefore)
{
    EXPECT_EQ(shownNames(store), referenceVisible(store));
    for (std::size_t i = 0; i < store.visible().size(); ++i)
        EXPECT_EQ(store.visibleIndex().find(store.visible()[i].url), std::optional<std::size_t>(i));
    EXPECT_GT(store.version(), versionBefore);
}

struct Case {
    const char* search;
    library::PhotoFilter filter;
};

std::vector<Case> cases(const library::LibraryStore& store)
{
    const std::set<std::string> canon{"Canon EOS R5"};
    std::set<std::string> noCamera{""};
    library::PhotoFilter fifty;
    fifty.focalLengths = {50};
    library::PhotoFilter raw;
    raw.formats = {"RAW"};
    library::PhotoFilter unknownCamera;
    unknownCamera.cameras = noCamera;
    library::PhotoFilter someCamera;
    if (!store.cameraOptions().empty())
        someCamera.cameras = {store.cameraOptions().back()};
    library::PhotoFilter focalAndLens = fifty;
    focalAndLens.lenses = {"NIKKOR Z 50mm f/1.8 S"};
    return {
        {"", {}},
        {"i", {}},
        {"im", {}},
        {"img", {}},
        {"img_", {}},
        {"img_0", {}},
        {"img_00", {}},
        {"img_007", {}},
        {"img_00", {}}, // backspace widens again
        {"img_0", {}},
        {"", {}},
        {"2017", {}},
        {"2017 canon", {}},
        {"2017   canon  ", {}},
        {"emile", {}},
        {"ÉMILE 50mm", {}},
        {"f/2.8 iso 3200", {}},
        {"1/250s", {}},
        {"jpeg", {}},
        {"raw", {}},
        {"nothing-has-this", {}},
        {"", fifty},
        {"dsc", fifty},
        {"dsc", focalAndLens},
        {"", raw},
        {"", unknownCamera},
        {"img", unknownCamera},
        {"", someCamera},
        {"edi", {}},
        {"ed", {}},
        {"fav 50mm", {}},
        {"heart canon", {}},
        {"edited fav", {}},
        {"", {}},
    };
}

void runCases(library::LibraryStore& store)
{
    for (const Case& step : cases(store)) {
        SCOPED_TRACE(std::string("search \"") + step.search + "\"");
        const std::int64_t before = store.version();
        store.setFilter(step.filter);
        store.setSearchText(QString::fromUtf8(step.search));
        if (store.version() == before)
            store.rebuildVisible(); // neither changed: the rebuild must still give the same list
        expectSameAsReference(store, before);
    }
}

TEST(VisibleList, FiltersAndSearchGiveWhatThePlainRulesGive)
{
    StoreHarness harness;
    const fs::path folder = makeMixedFolder(harness);
    auto store = harness.makeStore();
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    ASSERT_EQ(store->photosByFolder().begin()->second->size(), 64u);
    ASSERT_FALSE(store->cameraOptions().empty());

    runCases(*store);

    // An edit and a favourite change what "edi", "fav" and "heart" find.
    const auto photos = store->scopedOrder();
    core::Adjustments brighter;
    brighter.exposure = 0.5;
    store->commitEdit({{photos[3].url, brighter}, {photos[10].url, brighter}});
    store->toggleFavorites({photos[4].url, photos[10].url});
    runCases(*store);

    // Another sort and other scopes bring other orders, and the caches made for the old one go.
    store->setSortOrder(core::SortOrder{core::SortKey::dateTaken, false});
    runCases(*store);
    store->setScope(library::Scope{library::Scope::Kind::favorites, {}});
    runCases(*store);
    store->setScope(library::Scope{library::Scope::Kind::edited, {}});
    runCases(*store);
    store->setScope(library::Scope{library::Scope::Kind::all, {}});
    runCases(*store);
}

TEST(VisibleList, ANarrowingSearchKeepsTheSelectedPhotosThatStillShow)
{
    StoreHarness harness;
    const fs::path folder = makeMixedFolder(harness);
    auto store = harness.makeStore();
    store->addFolder(folder);
    ASSERT_TRUE(StoreHarness::waitForLoads(*store));
    const std::vector<core::Photo> photos = store->visible();
    const auto named = [&](std::string_view name) {
        for (const core::Photo& photo : photos)
            if (photo.url.filename() == name)
                return photo.url;
        return fs::path();
    };
    store->select({named("IMG_0000.JPG"), named("DSC_0007.jpg")}, named("DSC_0007.jpg"));
    store->setSearchText(QStringLiteral("img"));
    EXPECT_EQ(store->selection(), library::PathSet{named("IMG_0000.JPG")});
    EXPECT_EQ(store->anchor(), std::optional<library::Path>(named("IMG_0000.JPG")));
    store->setSearchText(QStringLiteral("img "));
    EXPECT_EQ(store->selection(), library::PathSet{named("IMG_0000.JPG")});
    store->setSearchText({});
    EXPECT_EQ(store->visible().size(), photos.size());
    EXPECT_EQ(store->selection(), library::PathSet{named("IMG_0000.JPG")});
}

} // namespace
