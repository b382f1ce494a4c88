/*
 * Builds two groups of rows that edit one sort order, one for the key and one for the direction. A
 * click passes through apply(), which updates the rows first and the store second. A change in the
 * store comes back through orderChanged(), which redraws when the order differs from m_shown. Both
 * paths end in showDisplayed(), so rows and titles are derived in one place.
 */
#include "browser/SortPanel.h"

#include "browser/GridTools.h"
#include "controls/AppearanceColors.h"
#include "controls/ChoiceRows.h"
#include "controls/Palette.h"
#include "controls/PlainText.h"
#include "library/LibrarySlice.h"

#include <QLabel>
#include <QVBoxLayout>

namespace browser {

namespace {

std::pair<QString, QString> directionTitles(core::SortKey key)
{
    switch (key) {
    case core::SortKey::name: return {QStringLiteral("A to Z"), QStringLiteral("Z to A")};
    case core::SortKey::size: return {QStringLiteral("Smallest First"), QStringLiteral("Largest First")};
    // Every key other than name and size gets the date wording.
    default: return {QStringLiteral("Oldest First"), QStringLiteral("Newest First")};
    }
}

QLabel* sectionHeader(const QString& title, QWidget* parent)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    controls::bindSecondaryText(*label);
    label->setContentsMargins(8, 3, 0, 3);
    controls::setPlainText(*label, title);
    return label;
}

} // namespace

SortPanel::SortPanel(library::LibraryStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setFixedWidth(210);
    m_rows = new QVBoxLayout(this);
    m_rows->setContentsMargins(8, 8, 8, 8);
    m_rows->setSpacing(1);
    connect(&store.gridToolsState(), &library::LibrarySliceSignals::valueChanged, this, &SortPanel::orderChanged);
    build();
}

core::SortOrder SortPanel::displayed() const
{
    // m_shown is empty until the first choice or store change; up to then the store's order is
    // read directly.
    return m_shown ? *m_shown : m_store.gridToolsState().value().sortOrder;
}

void SortPanel::apply(const std::function<void(core::SortOrder&)>& change)
{
    // Starting from the displayed order keeps the half that was not clicked: name ascending plus a
    // click on the second direction row gives name descending.
    core::SortOrder order = displayed();
    change(order);
    // Set before the store is told, so the resulting orderChanged() finds an equal order and
    // returns.
    m_shown = order;
    showDisplayed();
    m_store.setSortOrder(order);
}

void SortPanel::orderChanged()
{
    const core::SortOrder order = m_store.gridToolsState().value().sortOrder;
    if (m_shown == order)
        return;
    m_shown = order;
    showDisplayed();
}

controls::ChoiceGroup* SortPanel::addGroup()
{
    // One highlight per section: it slides between the rows of its own section only.
    auto* group = new controls::ChoiceGroup(nullptr, this);
    group->layout()->setSpacing(m_rows->spacing());
    m_rows->addWidget(group);
    return group;
}

void SortPanel::build()
{
    m_rows->addWidget(sectionHeader(QStringLiteral("Sort By"), this));
    controls::ChoiceGroup* keys = addGroup();
    for (const core::SortKey key : core::kAllSortKeys) {
        auto* row = new controls::TickChoice(sortKeyTitle(key), [this, key] {
            apply([key](core::SortOrder& o) { o.key = key; });
        }, keys);
        m_keyRows.push_back(row);
        keys->addRow(row);
    }
    m_rows->addSpacing(8);
    m_rows->addWidget(sectionHeader(QStringLiteral("Order"), this));
    controls::ChoiceGroup* directions = addGroup();
    // True comes first because showDisplayed() takes row 0 as ascending and row 1 as descending.
    for (const bool up : {true, false}) {
        // The title starts empty because it depends on the key; showDisplayed() fills it in.
        auto* row = new controls::TickChoice(QString(), [this, up] {
            apply([up](core::SortOrder& o) { o.ascending = up; });
        }, directions);
        m_directionRows.push_back(row);
        directions->addRow(row);
    }
    // Titles and selection must be in place before the rows are settled.
    showDisplayed();
    for (controls::TickChoice* row : m_keyRows)
        row->settle();
    for (controls::TickChoice* row : m_directionRows)
        row->settle();
}

void SortPanel::showDisplayed()
{
    const core::SortOrder order = displayed();
    // Row i stands for kAllSortKeys[i], since build() adds the rows in that order; the two must
    // stay parallel.
    for (std::size_t i = 0; i < m_keyRows.size(); ++i)
        m_keyRows[i]->setSelected(core::kAllSortKeys[i] == order.key);
    const auto [ascending, descending] = directionTitles(order.key);
    m_directionRows[0]->setTitle(ascending);
    m_directionRows[1]->setTitle(descending);
    m_directionRows[0]->setSelected(order.ascending);
    m_directionRows[1]->setSelected(!order.ascending);
}

} // namespace browser
