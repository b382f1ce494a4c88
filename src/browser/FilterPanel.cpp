/*
 * Builds the filter popover once, then refills its scrolling list of check boxes whenever the
 * store's filter slice changes. A click does not alter the panel's other parts directly: it writes
 * a new filter to the store, and the slice's signal leads back to `rebuild`, which reads the
 * count, the groups and the ticks afresh. Because the rows are destroyed each time, `rebuild` also
 * restores the tab order and the keyboard focus.
 */
#include "browser/FilterPanel.h"

#include "browser/FilterValues.h"
#include "core/CountPhrase.h"
#include "controls/AppearanceColors.h"
#include "controls/FlatButton.h"
#include "controls/NeutralToggles.h"
#include "controls/Palette.h"
#include "controls/PlainText.h"
#include "controls/QuietScrollBar.h"
#include "library/LibrarySlice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace browser {

namespace {

QLabel* secondaryLabel(QWidget* parent, double points)
{
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPointSizeF(points);
    label->setFont(font);
    controls::bindSecondaryText(*label);
    label->setWordWrap(true);
    return label;
}

// Turns a filter's set of chosen values into the vector that the `FilterValues` functions take.
template <typename Value>
std::vector<Value> inSet(const std::set<Value>& set)
{
    return {set.begin(), set.end()};
}

} // namespace

FilterPanel::FilterPanel(library::LibraryStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    setFixedWidth(320);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(this);
    QFont headline = title->font();
    headline.setPointSizeF(13);
    headline.setWeight(QFont::DemiBold);
    title->setFont(headline);
    controls::setPlainText(*title, QStringLiteral("Filter Photos"));
    header->addWidget(title);
    header->addStretch(1);
    m_clearAll = new controls::FlatButton(QStringLiteral("Clear All"), false, 12, this);
    // An empty filter clears every group at once; the boxes lose their ticks when the slice
    // reports the change.
    connect(m_clearAll, &QAbstractButton::clicked, this, [this] { m_store.setFilter({}); });
    header->addWidget(m_clearAll);
    column->addLayout(header);

    m_count = secondaryLabel(this, 11);
    column->addWidget(m_count);
    m_indexing = secondaryLabel(this, 10);
    controls::setPlainText(*m_indexing, QStringLiteral("Reading photo info…"));
    column->addWidget(m_indexing);

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The list follows the viewport's width, so its labels wrap there instead of needing the
    // horizontal bar, which is off.
    scroll->setWidgetResizable(true);
    scroll->setMaximumHeight(420);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    controls::quietScrollBar(*scroll);
    // The groups lie on the panel's own card, not on a field of the window's colour.
    scroll->viewport()->setAutoFillBackground(false);
    m_groups = new QWidget(scroll);
    m_groupColumn = new QVBoxLayout(m_groups);
    m_groupColumn->setContentsMargins(0, 0, 0, 0);
    m_groupColumn->setSpacing(7);
    scroll->setWidget(m_groups);
    m_groups->setAutoFillBackground(false); // after setWidget, which turns it on
    column->addWidget(scroll);

    auto* note = secondaryLabel(this, 10);
    controls::setPlainText(*note, QStringLiteral("Select any matching values within a group. Groups combine. Focal "
                                                 "lengths are actual lens mm, not 35 mm equivalent."));
    column->addWidget(note);
    auto* footer = new QHBoxLayout;
    footer->addStretch(1);
    m_done = new controls::FlatButton(QStringLiteral("Done"), false, 12, this);
    connect(m_done, &QAbstractButton::clicked, this, &FilterPanel::doneRequested);
    footer->addWidget(m_done);
    column->addLayout(footer);

    connect(&store.filterState(), &library::LibrarySliceSignals::valueChanged, this, &FilterPanel::rebuild);
    // The first fill has to be asked for, as the signal tells only of later changes.
    rebuild();
}

// Empties the column and fills it again from the slice's value. The order matters: the focused
// position is noted before the old rows go, and the tab order and focus are set once the new ones
// exist.
void FilterPanel::rebuild()
{
    const library::FilterState& state = m_store.filterState().value();
    m_clearAll->setEnabled(state.filter.isActive());
    controls::setPlainText(*m_count, core::countPhrase(state.matching, u"matching photo", u"matching photos"));
    m_indexing->setVisible(state.indexing);

    // The rows are built anew; the one that had the keys hands them to its successor.
    const int focusedRow = m_groupColumn->indexOf(window()->focusWidget());
    // `takeAt` hands over the layout item but not its widget, so both are deleted. Spacings and
    // the stretch have no widget, and deleting null does nothing. Deleting at once, not later,
    // also keeps old boxes out of the `findChildren` search below.
    while (QLayoutItem* item = m_groupColumn->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const library::PhotoFilter& filter = state.filter;
    const auto noneIfEmpty = [this](bool empty) {
        if (!empty)
            return;
        auto* none = secondaryLabel(m_groups, 11);
        controls::setPlainText(*none, QStringLiteral("No information available"));
        m_groupColumn->addWidget(none);
    };
    // Chosen values are merged in, so a ticked camera that no photo has any more still gets a row
    // to untick.
    const auto cameras = filterNameValues(state.cameras, inSet(filter.cameras));
    const auto lenses = filterNameValues(state.lenses, inSet(filter.lenses));
    const auto focals = filterFocalValues(state.focals, inSet(filter.focalLengths));
    addGroup(QStringLiteral("Camera"));
    // The notice appears only when the library has no value and none is chosen, because the list
    // holds both.
    noneIfEmpty(cameras.empty());
    for (const std::string& name : cameras)
        addRow(filterNameLabel(name), filter.cameras.contains(name), [name](library::PhotoFilter& f, bool on) {
            // `insert` and `erase` return different types; the casts to void let both stand in one
            // conditional expression.
            on ? void(f.cameras.insert(name)) : void(f.cameras.erase(name));
        });
    addGroup(QStringLiteral("Lens"));
    noneIfEmpty(lenses.empty());
    for (const std::string& name : lenses)
        addRow(filterNameLabel(name), filter.lenses.contains(name), [name](library::PhotoFilter& f, bool on) {
            on ? void(f.lenses.insert(name)) : void(f.lenses.erase(name));
        });
    addGroup(QStringLiteral("Focal Length"));
    noneIfEmpty(focals.empty());
    for (const double focal : focals)
        addRow(filterFocalLabel(focal), filter.focalLengths.contains(focal), [focal](library::PhotoFilter& f, bool on) {
            on ? void(f.focalLengths.insert(focal)) : void(f.focalLengths.erase(focal));
        });
    addGroup(QStringLiteral("File Type"));
    // These two rows are fixed, whatever the library holds, so this group needs no notice for an
    // empty list.
    for (const std::string format : {"RAW", "Bitmap"})
        addRow(filterFormatLabel(format), filter.formats.contains(format), [format](library::PhotoFilter& f, bool on) {
            on ? void(f.formats.insert(format)) : void(f.formats.erase(format));
        });
    m_groupColumn->addStretch(1);
    // Tab reads the panel as the eye does: the rows, made after "Done", come before it.
    QWidget* previous = m_clearAll;
    // Children are found in the order they were created, which is the order of the rows on screen.
    for (auto* box : m_groups->findChildren<controls::NeutralCheckbox*>(Qt::FindDirectChildrenOnly)) {
        QWidget::setTabOrder(previous, box);
        previous = box;
    }
    QWidget::setTabOrder(previous, m_done);
    // Negative when the focus was not on a row, as on the first fill; the focus is then left where
    // it is.
    if (focusedRow < 0)
        return;
    // The position counts headings and spacings too, and it is matched by place, not by value.
    // With two cameras the second is item 2; if one disappears, item 2 is the spacing before
    // "Lens", which has no widget, so the panel itself takes the focus.
    QWidget* row = focusedRow < m_groupColumn->count() ? m_groupColumn->itemAt(focusedRow)->widget() : nullptr;
    QWidget* target = row && row->focusPolicy() != Qt::NoFocus ? row : this;
    target->show(); // the layout would show a new row a turn later; a hidden row takes no focus
    target->setFocus(Qt::OtherFocusReason);
}

void FilterPanel::addGroup(const QString& title)
{
    // The column is empty only for the first group, which therefore gets no gap above it. Each gap
    // is a layout item of its own and counts in the positions `rebuild` uses for the focus.
    if (m_groupColumn->count() > 0)
        m_groupColumn->addSpacing(7); // 14 pt between groups
    auto* label = secondaryLabel(m_groups, 11);
    QFont font = label->font();
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    controls::setPlainText(*label, title);
    m_groupColumn->addWidget(label);
}

void FilterPanel::addRow(const QString& label, bool checked, std::function<void(library::PhotoFilter&, bool)> apply)
{
    auto* box = new controls::NeutralCheckbox(label, m_groups);
    // Set before the signal is connected; otherwise building a ticked row would write to the
    // store.
    box->setChecked(checked);
    // The live filter, not the slice's copy, so a click never undoes one the slice has not seen.
    connect(box, &QAbstractButton::toggled, this, [this, apply = std::move(apply)](bool on) {
        // Works on a copy and changes just this row's value, so the other groups' choices pass
        // through unchanged.
        library::PhotoFilter filter = m_store.filter();
        apply(filter, on);
        m_store.setFilter(filter);
    });
    m_groupColumn->addWidget(box);
}

} // namespace browser
