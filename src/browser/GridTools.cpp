#include "browser/GridTools.h"

#include "browser/FilterPanel.h"
#include "browser/SortPanel.h"
#include "browser/ThumbnailSizeTool.h"
#include "controls/FlatButton.h"
#include "controls/MenuButton.h"
#include "controls/PlainText.h"
#include "controls/PopoverPresenter.h"
#include "library/LibrarySlice.h"

#include <QHBoxLayout>
#include <QMouseEvent>

namespace browser {

namespace {

const QStringList kFilterLabels{QStringLiteral("Filter Photos"), QStringLiteral("Filters Active")};

/// A toolbar button that toggles a toolbar popover below itself. The button is its own anchor:
/// the window's toolbar holds the whole tool group as one unlabelled item, so no toolbar label
/// leads to it. Its click toggles the panel, whoever makes it: the pointer, a key (Space or
/// Return, through the application's key rule, whereupon the panel takes the keys) or an
/// assistive technology; Down opens it too, as it opens a menu button's menu. It hands the
/// release that clicked it to the popover, which ignores the click whose press just closed the
/// panel, so a second click on the button closes it rather than reopening it.
class PopoverButton final : public controls::MenuButton {
public:
    PopoverButton(const QString& title, const QString& symbol, controls::ToolbarPopover& popover,
                  std::function<QWidget*()> content, QWidget* parent)
        : MenuButton(title, symbol, parent), m_popover(popover), m_content(std::move(content))
    {
        connect(this, &QAbstractButton::clicked, this, [this] { m_popover.toggleAt(this, m_content, m_release); });
    }

protected:
    void enterEvent(QEnterEvent* event) override
    {
        MenuButton::enterEvent(event);
        m_popover.prepare(window(), m_content);
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        m_release = event;
        MenuButton::mouseReleaseEvent(event);
        m_release = nullptr;
    }

    bool isMenuOpen() const override { return m_popover.popover() && m_popover.popover()->isShown(); }

private:

    controls::ToolbarPopover& m_popover;
    std::function<QWidget*()> m_content;
    /// The release being handled while it clicks, for the popover to tell a dismissing click.
    const QMouseEvent* m_release = nullptr;
};

void closeWhenDone(FilterPanel* panel)
{
    QObject::connect(panel, &FilterPanel::doneRequested, panel, [] {
        if (auto* popover = controls::ToolbarPopover::filter().popover())
            popover->close(true);
    });
}

} // namespace

QString sortKeyTitle(core::SortKey key)
{
    switch (key) {
    case core::SortKey::dateTaken: return QStringLiteral("Date Taken");
    case core::SortKey::modified: return QStringLiteral("Date Modified");
    case core::SortKey::created: return QStringLiteral("Date Created");
    case core::SortKey::name: return QStringLiteral("File Name");
    case core::SortKey::size: return QStringLiteral("File Size");
    }
    return {};
}

QString sortToolTip(const library::GridToolsState& state)
{
    if (!state.sortable)
        return QStringLiteral("Edited photos are grouped by latest edit date");
    return QStringLiteral("Sort by ") + sortKeyTitle(state.sortOrder.key).toLower();
}

GridTools::GridTools(library::LibraryStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new ThumbnailSizeTool(store, this));
    m_sort = new PopoverButton(QStringLiteral("Sort"), QStringLiteral("arrow.up.arrow.down"),
                               controls::ToolbarPopover::shared(),
                               [this] { return new SortPanel(m_store); }, this);
    row->addWidget(m_sort);
    m_filter = new PopoverButton(kFilterLabels.front(), QStringLiteral("line.3.horizontal.decrease.circle"),
                                 controls::ToolbarPopover::filter(), [this] {
                                     auto* panel = new FilterPanel(m_store);
                                     closeWhenDone(panel);
                                     return panel;
                                 }, this);
    controls::setPlainToolTip(*m_filter, QStringLiteral("Filter by camera, lens, focal length or file type"));
    row->addWidget(m_filter);
    connect(&store.gridToolsState(), &library::LibrarySliceSignals::valueChanged, this, &GridTools::follow);
    follow();
}

void GridTools::follow()
{
    const library::GridToolsState& state = m_store.gridToolsState().value();
    m_sort->setEnabled(state.sortable);
    controls::setPlainToolTip(*m_sort, sortToolTip(state));
    m_filter->setText(state.filterActive ? kFilterLabels.back() : kFilterLabels.front());
    m_filter->setSymbol(state.filterActive ? QStringLiteral("line.3.horizontal.decrease.circle.fill")
                                           : QStringLiteral("line.3.horizontal.decrease.circle"));
}

} // namespace browser
