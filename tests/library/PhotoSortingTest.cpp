/*
 * Checks the order in which photos are listed, the filter choices drawn from their metadata, and
 * the dimension and edit captions. Listings keyed by folder go to computeNameRanks, ranks.of
 * returns the ranks of one listing, and sortedPhotos takes those ranks with photos in matching
 * positions. One NameOrder serves both the ranking and the sort. Results are compared either with
 * literal file names or with an order made by comparing the photos directly.
 */
#include "library/grid/NameOrder.h"
#include "library/grid/PhotoSorting.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using library::NameOrder;
using library::PathMap;

core::Photo photo(const std::string& file, std::int64_t size = 0, double modified = 0)
{
    core::Photo result;
    result.url = std::filesystem::path("/photos") / file;
    result.name = std::filesystem::path(file).stem().string();
    result.fileSize = size;
    result.modified = core::Date{modified};
    return result;
}

std::vector<std::string> fileNames(const std::vector<core::Photo>& photos)
{
    std::vector<std::string> names;
    for (const core::Photo& p : photos)
        names.push_back(p.url.filename().string());
    return names;
}

// Sorts through ranks, the way a ranked folder is sorted. The map key has to be the folder that
// photo() puts its files in, and the vector passed to ranks.of has to be the one that was ranked,
// because the result is dereferenced at once.
std::vector<core::Photo> sorted(const std::vector<core::Photo>& photos, core::SortOrder order)
{
    NameOrder names;
    const auto listing = std::make_shared<const std::vector<core::Photo>>(photos);
    const auto ranks = library::computeNameRanks({{"/photos", listing}}, names);
    return library::sortedPhotos(*listing, *ranks.of(*listing), order, {}, names);
}

TEST(PhotoSorting, NamesSortNumericallyAndRawBeforeJpegOfTheSameName)
{
    // Compared as text, "10" would come before "2" and lower-case "img_2" after all upper-case
    // names. The expected order needs digits read as numbers (1, 2, 10) and case ignored.
    const std::vector<core::Photo> photos{photo("IMG_10.jpg"), photo("IMG_0001.JPG"), photo("img_2.jpg"),
                                          photo("IMG_0001.CR3")};
    EXPECT_EQ(fileNames(sorted(photos, {core::SortKey::name, true})),
              (std::vector<std::string>{"IMG_0001.CR3", "IMG_0001.JPG", "img_2.jpg", "IMG_10.jpg"}));
    // Descending is the exact reverse, including the tie within IMG_0001: the JPEG now comes
    // before the raw file.
    EXPECT_EQ(fileNames(sorted(photos, {core::SortKey::name, false})),
              (std::vector<std::string>{"IMG_10.jpg", "img_2.jpg", "IMG_0001.JPG", "IMG_0001.CR3"}));
}

TEST(PhotoSorting, EqualKeysFollowTheNameOrderInTheSortDirection)
{
    // a and b tie at size 5, so their names decide. The tie turns with the direction: ascending
    // gives c, a, b and descending gives b, a, c, not a before b.
    const std::vector<core::Photo> photos{photo("b.jpg", 5), photo("a.jpg", 5), photo("c.jpg", 1)};
    EXPECT_EQ(fileNames(sorted(photos, {core::SortKey::size, true})),
              (std::vector<std::string>{"c.jpg", "a.jpg", "b.jpg"}));
    EXPECT_EQ(fileNames(sorted(photos, {core::SortKey::size, false})),
              (std::vector<std::string>{"b.jpg", "a.jpg", "c.jpg"}));
}

// Photos missing from the ranks and listed twice compare equal under every rule; a descending
// comparison written as "not less" is no strict weak order and breaks the sort on such input.
TEST(PhotoSorting, DuplicatesSortStablyInBothDirections)
{
    std::vector<core::Photo> photos;
    // The remainders by 7 and by 3 give 21 pairs of name and size, so each pair occurs 14 or 15
    // times among the 300 photos; photos 0 and 21, for example, share both.
    for (int i = 0; i < 300; ++i) {
        core::Photo p = photo("IMG_" + std::to_string(i % 7) + ".jpg", i % 3);
        // inputPosition relies on this value to tell copies apart: without it std::find would stop
        // at the first photo with the same path and size.
        p.created = core::Date{static_cast<double>(i)}; // a tag that only the "created" key reads
        photos.push_back(p);
    }
    // Shuffling separates input order from creation order, so the stability check below can only
    // pass on input positions. The seed is fixed to keep the input the same from run to run.
    std::shuffle(photos.begin(), photos.end(), std::mt19937(7));
    NameOrder names;
    for (const core::SortKey key : {core::SortKey::name, core::SortKey::size}) {
        for (const bool ascending : {true, false}) {
            SCOPED_TRACE(std::string(core::rawValue(key)) + (ascending ? " ascending" : " descending"));
            // The empty ranks leave every photo unranked, so the sort has to compare names itself.
            const auto result = library::sortedPhotos(photos, {}, {key, ascending}, {}, names);
            ASSERT_EQ(result.size(), photos.size());
            const auto inputPosition = [&](const core::Photo& p) {
                return std::find(photos.begin(), photos.end(), p) - photos.begin();
            };
            // Neighbours are checked by the first rule that separates them: key, then name, then
            // input position.
            for (std::size_t i = 1; i < result.size(); ++i) {
                const core::Photo& a = result[i - 1];
                const core::Photo& b = result[i];
                // When sorting by name both keys are 0, so the size branch is skipped and the name
                // check decides.
                const double keyA = key == core::SortKey::size ? double(a.fileSize) : 0;
                const double keyB = key == core::SortKey::size ? double(b.fileSize) : 0;
                if (keyA != keyB) {
                    // With sizes 1 then 2 the comparison is true and must match ascending; with 2
                    // then 1 it is false and must match descending.
                    EXPECT_EQ(keyA < keyB, ascending);
                } else if (a.url != b.url) {
                    EXPECT_EQ(names.photoLess(a, b), ascending);
                } else {
                    // The direction plays no part here: copies keep their input order in a
                    // descending sort too.
                    EXPECT_LT(inputPosition(a), inputPosition(b)) << "equal photos keep their input order";
                }
            }
        }
    }
}

// Ranks are kept beside each listing and the ranking sort is not stable: photos of equal names
// in other folders, names differing only in case or accents, and a path listed by two folders
// must still come out in the order of comparing the photos themselves.
TEST(PhotoSorting, RanksAcrossFoldersGiveTheOrderOfComparingPhotos)
{
    // The stems hold groups that differ only in case or accents, such as "Été", "ete", "été" and
    // "Ete", so many comparisons come close to a tie.
    const std::vector<std::string> stems{"IMG_2", "img_2", "IMG_10", "Été", "ete", "été", "Ete", "b", "B", "a 1"};
    const std::vector<std::string> extensions{".jpg", ".JPG", ".CR3", ".dng"};
    std::mt19937 random(11);
    PathMap<std::shared_ptr<const std::vector<core::Photo>>> byFolder;
    std::vector<std::vector<core::Photo>> listings(3);
    for (std::size_t folder = 0; folder < listings.size(); ++folder) {
        // Every fifth name has no number, which leaves 10 stems times 4 extensions, or 40 possible
        // names, for 300 photos. Repeated paths within a folder are therefore certain.
        for (int i = 0; i < 1500; ++i) {
            const std::string file = stems[random() % stems.size()] + (i % 5 == 0 ? "" : std::to_string(random() % 40))
                                     + extensions[random() % extensions.size()];
            core::Photo p = photo(file, std::int64_t(random() % 4));
            // Replaces the "/photos" path from photo(), so the same file name in two folders gives
            // two different paths.
            p.url = std::filesystem::path("/photos/f" + std::to_string(folder)) / file;
            listings[folder].push_back(p);
        }
    }
    // These copies keep their /photos/f0 paths although they sit in the listing of f2, so one path
    // is ranked through two folders.
    listings[2].insert(listings[2].end(), listings[0].begin(), listings[0].begin() + 200); // listed twice
    std::vector<const core::Photo*> scope;
    std::vector<std::int64_t> scopeRanks;
    NameOrder names;
    std::vector<std::shared_ptr<const std::vector<core::Photo>>> held;
    for (std::size_t folder = 0; folder < listings.size(); ++folder) {
        // held and byFolder share the same vectors, so the listings looked up later are the ones
        // that were ranked.
        held.push_back(std::make_shared<const std::vector<core::Photo>>(listings[folder]));
        byFolder.emplace("/photos/f" + std::to_string(folder), held.back());
    }
    const auto ranks = library::computeNameRanks(byFolder, names);
    // Going through held rather than the map fixes the order of scope: 1500, 1500 and then 1700
    // photos. The check of the last 200 entries below depends on that.
    for (const auto& listing : held) {
        const std::vector<std::int64_t>* listingRanks = ranks.of(*listing);
        ASSERT_NE(listingRanks, nullptr);
        for (std::size_t i = 0; i < listing->size(); ++i) {
            scope.push_back(&(*listing)[i]);
            // scopeRanks[i] belongs to scope[i]; sortedPhotos receives the two side by side, so
            // they must grow together.
            scopeRanks.push_back((*listingRanks)[i]);
        }
    }
    for (std::size_t i = 0; i < 200; ++i)
        EXPECT_EQ(scopeRanks[i], scopeRanks[scope.size() - 200 + i]) << "a path listed twice has one rank";

    for (const core::SortOrder order : {core::SortOrder{core::SortKey::name, true}, core::SortOrder{core::SortKey::name, false},
                                        core::SortOrder{core::SortKey::size, true}}) {
        SCOPED_TRACE(std::string(core::rawValue(order.key)) + (order.ascending ? " ascending" : " descending"));
        std::vector<const core::Photo*> expected = scope;
        // The reference order uses no ranks. Descending swaps the arguments instead of negating
        // the result, so equal photos are "not less" both ways and the comparison stays a valid
        // one for the sort.
        std::stable_sort(expected.begin(), expected.end(), [&](const core::Photo* a, const core::Photo* b) {
            const auto less = [&](const core::Photo* x, const core::Photo* y) {
                if (order.key == core::SortKey::size && x->fileSize != y->fileSize)
                    return x->fileSize < y->fileSize;
                return names.photoLess(*x, *y);
            };
            return order.ascending ? less(a, b) : less(b, a);
        });
        const auto result = library::sortedPhotos(scope, scopeRanks, order, {}, names);
        ASSERT_EQ(result.size(), expected.size());
        for (std::size_t i = 0; i < result.size(); ++i)
            ASSERT_EQ(result[i].url, expected[i]->url) << "at " << i;
    }
}

TEST(PhotoSorting, EditedScopeOrdersByLatestEditThenPathWithUndatedLast)
{
    // b has the latest date, a and c tie at 10, and d has no date. The input has c before a, so a
    // stable sort alone would leave them that way; only the comparison by path puts a first.
    const std::vector<core::Photo> photos{photo("c.jpg"), photo("b.jpg"), photo("a.jpg"), photo("d.jpg")};
    const PathMap<core::Date> dates{{"/photos/a.jpg", core::Date{10}}, {"/photos/b.jpg", core::Date{20}},
                                    {"/photos/c.jpg", core::Date{10}}};
    std::vector<core::Photo> ordered = photos;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [&](const core::Photo& a, const core::Photo& b) { return library::editDateOrder(a, b, dates); });
    EXPECT_EQ(fileNames(ordered), (std::vector<std::string>{"b.jpg", "a.jpg", "c.jpg", "d.jpg"}));
}

TEST(PhotoSorting, FilterOptionsAreDistinctWithUnknownsOnce)
{
    // d.jpg has no metadata and supplies the unknown entries, "" and 0. The Nikon is used by two
    // photos but listed once, and as no lens is set at all, the lenses shrink to a single "".
    const std::vector<core::Photo> photos{photo("a.jpg"), photo("b.jpg"), photo("c.jpg"), photo("d.jpg")};
    core::PhotoMeta canon;
    canon.camera = "Canon EOS R5";
    canon.focalLength = 35;
    core::PhotoMeta nikon;
    nikon.camera = "Nikon Z6";
    nikon.focalLength = 50;
    const library::MetaByPhoto meta{{"/photos/a.jpg", nikon}, {"/photos/b.jpg", canon}, {"/photos/c.jpg", nikon}};
    NameOrder names;
    const auto options = library::filterOptions(photos, meta, names);
    EXPECT_EQ(options.cameras, (std::vector<std::string>{"", "Canon EOS R5", "Nikon Z6"}));
    EXPECT_EQ(options.lenses, (std::vector<std::string>{""}));
    EXPECT_EQ(options.focals, (std::vector<double>{0, 35, 50}));
}

} // namespace

#include "library/grid/CaptionText.h"

namespace {

TEST(CaptionText, DimensionsFollowTheCrop)
{
    core::PhotoMeta meta;
    meta.width = 6000;
    meta.height = 4000;
    core::Adjustments leftHalf;
    // Half of the 6000 pixel width remains, which gives 3000, and the height is untouched.
    leftHalf.cropRight = 0.5;
    core::Adjustments exposureOnly;
    exposureOnly.exposure = 1;
    core::Adjustments straightened;
    straightened.straighten = 5;
    EXPECT_EQ(library::photoDimensionsText(meta, nullptr), QStringLiteral("6000 × 4000"));
    EXPECT_EQ(library::photoDimensionsText(meta, &exposureOnly), QStringLiteral("6000 × 4000"));
    EXPECT_EQ(library::photoDimensionsText(meta, &leftHalf), QStringLiteral("3000 × 4000"));
    const QString turned = library::photoDimensionsText(meta, &straightened);
    EXPECT_NE(turned, QStringLiteral("6000 × 4000")) << "a straightened frame is cut to fit";
    core::PhotoMeta dot;
    dot.width = 1;
    dot.height = 1;
    core::Adjustments leftEdgeIn;
    // Only 0.4 of the single pixel would remain, which must not be shown as a width of 0.
    leftEdgeIn.cropLeft = 0.6;
    EXPECT_EQ(library::photoDimensionsText(dot, &leftEdgeIn), QStringLiteral("1 × 1")) << "a crop keeps a pixel";
    EXPECT_FALSE(library::editedCaptionText(std::nullopt));
    // Only the prefix is compared, so the wording of the date itself is left open.
    EXPECT_TRUE(library::editedCaptionText(core::Date{1.7e9})->startsWith(QStringLiteral("Edited ")));
}

} // namespace

#include "library/grid/ListingNameOrder.h"

// Orders made beside the listings in the background give the ranks of making every key at
// ranking time; an order made from a listing since replaced is not taken.
TEST(PhotoSorting, RanksFromOrdersMadeBesideTheListingsAreTheSame)
{
    const std::vector<std::string> stems{"IMG_2", "img_2", "IMG_10", "Été", "ete", "b", "B", "a 1"};
    std::mt19937 random(5);
    // The generator is shared between calls, so calling twice for the same folder gives two
    // listings with different names.
    const auto listingOf = [&](const std::string& folder) {
        std::vector<core::Photo> photos;
        for (int i = 0; i < 1200; ++i) {
            const std::string file = stems[random() % stems.size()] + std::to_string(random() % 90) + ".jpg";
            core::Photo p = photo(file);
            p.url = std::filesystem::path(folder) / file;
            photos.push_back(p);
        }
        return std::make_shared<const std::vector<core::Photo>>(std::move(photos));
    };
    PathMap<std::shared_ptr<const std::vector<core::Photo>>> byFolder;
    for (const char* folder : {"/photos/made", "/photos/replaced", "/photos/unmade"})
        byFolder.emplace(folder, listingOf(folder));
    PathMap<std::shared_ptr<const library::ListingNameOrder>> made;
    made.emplace("/photos/made", library::makeListingNameOrder(byFolder.at("/photos/made")));
    // This order belongs to a second listing of the folder, not the one in byFolder, so it must be
    // passed over. "/photos/unmade" gets no order at all, which covers the third situation.
    made.emplace("/photos/replaced", library::makeListingNameOrder(listingOf("/photos/replaced")));

    NameOrder names;
    const auto expected = library::computeNameRanks(byFolder, names);
    const auto ranks = library::computeNameRanks(byFolder, names, made);
    for (const auto& [folder, listing] : byFolder) {
        SCOPED_TRACE(folder.native());
        ASSERT_NE(ranks.of(*listing), nullptr);
        // The rank numbers themselves must agree, not just the order they produce.
        EXPECT_EQ(*ranks.of(*listing), *expected.of(*listing));
    }
}
