#include "browser/SortPanel.h"

#include "browser/GridTools.h"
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
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, controls::secondaryLabelColor().resolve(parent));
    label->setPalette(palette);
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
    rebuild();
}

core::SortOrder SortPanel::displayed() const
{
    return m_shown ? *m_shown : m_store.gridToolsState().value().sortOrder;
}

void SortPanel::apply(const std::function<void(core::SortOrder&)>& change)
{
    core::SortOrder order = displayed();
    change(order);
    m_shown = order;
    rebuild();
    m_store.setSortOrder(order);
}

void SortPanel::orderChanged()
{
    const core::SortOrder order = m_store.gridToolsState().value().sortOrder;
    if (m_shown == order)
        return;
    m_shown = order;
    rebuild();
}

void SortPanel::rebuild()
{
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater(); // a row may be the one whose press is being handled
        delete item;
    }
    const core::SortOrder order = displayed();
    m_rows->addWidget(sectionHeader(QStringLiteral("Sort By"), this));
    for (const core::SortKey key : core::kAllSortKeys) {
        auto* row = new controls::TickChoice(sortKeyTitle(key), [this, key] {
            apply([key](core::SortOrder& o) { o.key = key; });
        }, this);
        row->setSelected(order.key == key);
        m_rows->addWidget(row);
    }
    m_rows->addSpacing(8);
    m_rows->addWidget(sectionHeader(QStringLiteral("Order"), this));
    const auto [ascending, descending] = directionTitles(order.key);
    for (const bool up : {true, false}) {
        auto* row = new controls::TickChoice(up ? ascending : descending, [this, up] {
            apply([up](core::SortOrder& o) { o.ascending = up; });
        }, this);
        row->setSelected(order.ascending == up);
        m_rows->addWidget(row);
    }
}

} // namespace browser
