#pragma once

#include <filesystem>

namespace testing_support {

/// Makes listing one folder fail part-way, as when its drive is pulled out: while the object
/// lives, reading entries of `folder` returns the first `entriesBefore` entries (the "." and
/// ".." entries included) and then fails with an I/O error.
///
/// It works by standing in for the C library's `readdir`, which `std::filesystem` calls; listings
/// of every other folder, and all listings when no fault is set, pass straight through. One
/// fault at a time.
class ListingFault {
public:
    ListingFault(const std::filesystem::path& folder, int entriesBefore);
    ~ListingFault();
    ListingFault(const ListingFault&) = delete;
    ListingFault& operator=(const ListingFault&) = delete;

    /// Whether a listing actually ran into the fault.
    bool wasHit() const;
};

} // namespace testing_support
