/*
 * Orders photo names through collation sort keys. A name has its digit runs widened, then gets a
 * case-folded and an exact key, which are compared in that order; extension and path settle what
 * is left. Keys come either from the cache, for one thread, or from a parallel pass that bypasses
 * it, and both ways use the same collator settings, so their orders agree.
 */
#include "library/grid/NameOrder.h"

#include <QLocale>
#include <QString>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <optional>
#include <string_view>

namespace library {

namespace {

constexpr qsizetype kDigitRunWidth = 20; // every 64-bit number fits

/// `name` with each run of digits left-padded with zeros, so that text order is numeric order.
QString widenedDigitRuns(const QString& name)
{
    QString widened;
    widened.reserve(name.size() + kDigitRunWidth);
    for (qsizetype i = 0; i < name.size();) {
        if (!name[i].isDigit()) {
            widened.append(name[i++]);
            continue;
        }
        qsizetype end = i;
        while (end < name.size() && name[end].isDigit())
            ++end;
        // The 2 in IMG_2 gets 19 zeros and the 10 in IMG_10 gets 18, so 2 sorts first. A run
        // longer than the width is kept whole, without padding.
        widened.append(QString(std::max<qsizetype>(0, kDigitRunWidth - (end - i)), u'0'));
        widened.append(name.mid(i, end - i));
        i = end;
    }
    return widened;
}

/// What `std::filesystem::path::extension` gives, as a view into `path`: building the path
/// objects cost an allocation or two at every comparison of photos of one name.
std::string_view extensionOf(std::string_view path)
{
    const std::size_t slash = path.rfind('/');
    const std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (file == "." || file == "..")
        return {};
    // "a.tar.gz" gives ".gz"; a name whose only dot comes first, such as ".hidden", has no
    // extension.
    const std::size_t dot = file.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view() : file.substr(dot);
}

} // namespace

// The default locale is read here once; a later change of it does not reach an existing order.
NameOrder::NameOrder() : m_collator(QLocale())
{
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
}

NameOrder::Keys NameOrder::makeKeys(const QCollator& collator, const std::string& name)
{
    const QString widened = widenedDigitRuns(QString::fromStdString(name));
    return {collator.sortKey(widened.toCaseFolded()), collator.sortKey(widened)};
}

// Callers hold two of these references at once. That works because `unordered_map` does not move
// its elements when it grows.
const NameOrder::Keys& NameOrder::keysFor(const std::string& name)
{
    const auto found = m_keys.find(name);
    if (found != m_keys.end())
        return found->second;
    return m_keys.emplace(name, makeKeys(m_collator, name)).first->second;
}

// The optionals let the result be sized before any key exists. Each task then fills only its own
// positions, so no lock is needed.
std::vector<std::optional<NameOrder::Keys>> NameOrder::keysOf(const std::vector<const std::string*>& names) const
{
    std::vector<std::optional<Keys>> made(names.size());
    // Blocks of about 512 names spread the cost of making a collator over many keys.
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, names.size(), 512),
                      [&](const tbb::blocked_range<std::size_t>& range) {
                          // A collator of its own: one instance is not to be used by two threads.
                          QCollator collator(m_collator.locale());
                          collator.setNumericMode(m_collator.numericMode());
                          collator.setCaseSensitivity(m_collator.caseSensitivity());
                          for (std::size_t i = range.begin(); i != range.end(); ++i)
                              made[i] = makeKeys(collator, *names[i]);
                      });
    return made;
}

// Two different names can still give 0, when the collator ranks both of their keys equal.
int NameOrder::compareNames(const std::string& a, const std::string& b)
{
    if (a == b)
        return 0;
    const Keys& keysA = keysFor(a);
    const Keys& keysB = keysFor(b);
    if (const int folded = keysA.folded.compare(keysB.folded); folded != 0)
        return folded;
    return keysA.exact.compare(keysB.exact);
}

// Equal names skip the cache, since their keys would not be looked at.
bool NameOrder::photoLess(const core::Photo& a, const core::Photo& b)
{
    if (a.name == b.name)
        return photoLess(a, nullptr, b, nullptr);
    return photoLess(a, &keysFor(a.name), b, &keysFor(b.name));
}

// Keys are read only when the names differ, which is why they may be null otherwise.
bool NameOrder::photoLess(const core::Photo& a, const Keys* keysA, const core::Photo& b, const Keys* keysB)
{
    if (a.name != b.name) {
        if (const int folded = keysA->folded.compare(keysB->folded); folded != 0)
            return folded < 0;
        if (const int exact = keysA->exact.compare(keysB->exact); exact != 0)
            return exact < 0;
    }
    const std::string_view extensionA = extensionOf(a.url.native());
    const std::string_view extensionB = extensionOf(b.url.native());
    if (extensionA != extensionB)
        return extensionA < extensionB;
    // The path comes last so that two photos tie only when their paths are the same.
    return a.url.native() < b.url.native();
}

} // namespace library
