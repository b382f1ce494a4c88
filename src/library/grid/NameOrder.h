#pragma once

#include "core/Photo.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace library {

/// The order file browsers list names in: letters without regard to case first, runs of digits
/// by their value (IMG_2 before IMG_10), following the user's locale; names equal but for case
/// are then told apart by case. Sort keys are cached per name, so a name is prepared once
/// however often it is compared.
///
/// Digit runs are widened to a fixed number of digits before collation rather than relying on
/// the collator's numeric mode, which Qt builds without ICU ignore.
///
/// Main thread only (the cache is unguarded); one instance per sort or per store.
class NameOrder {
public:
    NameOrder();

    /// <0, 0 or >0 as `a` comes before, with, or after `b`.
    int compareNames(const std::string& a, const std::string& b);
    /// Names by `compareNames`, then the extension by plain text order (IMG_0001.CR3 before
    /// IMG_0001.JPG), then the whole path. A strict weak order.
    bool photoLess(const core::Photo& a, const core::Photo& b);

    struct Keys {
        QCollatorSortKey folded; ///< case folded: the first comparison
        QCollatorSortKey exact;  ///< the tie-break between names that differ only in case
    };
    /// The sort keys of `name`, made on first use; the reference stays valid for the life of
    /// this object.
    const Keys& keysFor(const std::string& name);
    /// The keys of each of `names`, position for position, made on all cores (a collator per
    /// thread) and not kept: ranking 50 000 photos, finding and adding each name in the cache
    /// took the main thread longer than making every key anew in parallel.
    std::vector<std::optional<Keys>> keysOf(const std::vector<const std::string*>& names) const;
    /// The locale whose collation this order follows.
    QLocale locale() const { return m_collator.locale(); }
    /// `photoLess` with both photos' keys already at hand (null only when the names are equal).
    static bool photoLess(const core::Photo& a, const Keys* keysA, const core::Photo& b, const Keys* keysB);

private:
    static Keys makeKeys(const QCollator& collator, const std::string& name);

    QCollator m_collator;
    std::unordered_map<std::string, Keys> m_keys;
};

} // namespace library
