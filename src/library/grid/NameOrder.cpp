#include "library/grid/NameOrder.h"

#include <QLocale>
#include <QString>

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
        widened.append(QString(std::max<qsizetype>(0, kDigitRunWidth - (end - i)), u'0'));
        widened.append(name.mid(i, end - i));
        i = end;
    }
    return widened;
}

} // namespace

NameOrder::NameOrder() : m_collator(QLocale())
{
    m_collator.setNumericMode(true);
    m_collator.setCaseSensitivity(Qt::CaseSensitive);
}

const NameOrder::Keys& NameOrder::keysFor(const std::string& name)
{
    const auto found = m_keys.find(name);
    if (found != m_keys.end())
        return found->second;
    const QString widened = widenedDigitRuns(QString::fromStdString(name));
    Keys keys{m_collator.sortKey(widened.toCaseFolded()), m_collator.sortKey(widened)};
    return m_keys.emplace(name, std::move(keys)).first->second;
}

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

bool NameOrder::photoLess(const core::Photo& a, const core::Photo& b)
{
    if (const int byName = compareNames(a.name, b.name); byName != 0)
        return byName < 0;
    const std::string extensionA = a.url.extension().string();
    const std::string extensionB = b.url.extension().string();
    if (extensionA != extensionB)
        return extensionA < extensionB;
    return a.url.native() < b.url.native();
}

} // namespace library
