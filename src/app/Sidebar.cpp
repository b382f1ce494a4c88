#include "app/Sidebar.h"

#include "app/SidebarList.h"
#include "app/SidebarRow.h"
#include "controls/FlatButton.h"
#include "controls/KeyList.h"
#include "controls/Palette.h"
#include "controls/PlainText.h"
#include "library/LibraryStates.h"
#include "controls/Points.h"
#include "controls/QuietScrollBar.h"
#include "profile/Avatar.h"
#include "profile/Profile.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

bool sameFolders(const library::SidebarState& a, const library::SidebarState& b)
{
    if (a.folders.size() != b.folders.size())
        return false;
    for (std::size_t i = 0; i < a.folders.size(); ++i) {
        if (a.folders[i].url != b.folders[i].url)
            return false;
    }
    return true;
}

QString folderSymbol(bool missing)
{
    return missing ? QStringLiteral("externaldrive.badge.xmark") : QStringLiteral("folder");
}

/// A key without Ctrl, Alt or Meta, other than the ones that move between stops.
bool isPlainKey(const QKeyEvent& event)
{
    const bool command = (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0;
    return !command && event.key() != Qt::Key_Tab && event.key() != Qt::Key_Backtab;
}

QString folderName(const std::filesystem::path& folder)
{
    const auto name = folder.filename().empty() ? folder.parent_path().filename() : folder.filename();
    return QString::fromStdString(name.string());
}

} // namespace

Sidebar::Sidebar(Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(actions))
    , m_state(std::make_unique<library::SidebarState>())
{
    buildLayout();
    rebuildRows(*m_state);
}

Sidebar::~Sidebar() = default;

QString Sidebar::folderTooltip(const std::filesystem::path& folder, bool missing)
{
    const QString path = QString::fromStdString(folder.string());
    return missing ? path + QStringLiteral(" — not available. Is the drive connected?") : path;
}

void Sidebar::buildLayout()
{
    setMinimumWidth(qRound(controls::points(kMinimumWidthPoints)));
    m_content = new QWidget(this);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* scroll = new QScrollArea(m_content);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    controls::quietScrollBar(*scroll);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    m_folderRows = new QVBoxLayout(list);
    m_folderRows->setContentsMargins(qRound(controls::points(10)), qRound(controls::points(8)),
                                     qRound(controls::points(10)), qRound(controls::points(8)));
    m_folderRows->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    m_footer = new QWidget(m_content);
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(qRound(controls::points(12)), qRound(controls::points(10)),
                               qRound(controls::points(12)), qRound(controls::points(10)));
    auto* add = new controls::FlatButton(tr("Add Folder"), false, 12, m_footer);
    m_addFolder = add;
    add->setSymbol(QStringLiteral("folder.badge.plus"));
    add->setToolTip(tr("Add a folder of photos"));
    add->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    add->setFillsWidth(true);
    connect(add, &QAbstractButton::clicked, this, [this] {
        if (m_actions.addFolder)
            m_actions.addFolder();
    });
    footer->addWidget(add);
    m_profile = makeProfileButton(m_footer);
    footer->addWidget(m_profile);
    column->addWidget(m_footer);
}

QAbstractButton* Sidebar::makeProfileButton(QWidget* parent)
{
    auto& profile = profile::Profile::shared();
    auto* button = new profile::AvatarButton(profile.icon(), 30, parent);
    button->setObjectName(QStringLiteral("profile"));
    auto follow = [button, &profile] {
        button->setIcon(profile.icon());
        button->setToolTip(profileTooltip(profile.trimmedName()).toHtmlEscaped());
    };
    connect(&profile, &profile::Profile::iconChanged, button, follow);
    connect(&profile, &profile::Profile::nameChanged, button, follow);
    follow();
    button->setEnabled(bool(m_actions.showProfile));
    connect(button, &QAbstractButton::clicked, this, [this] {
        if (m_actions.showProfile)
            m_actions.showProfile();
    });
    return button;
}

QString Sidebar::profileTooltip(const QString& trimmedName)
{
    const QString shortcut = QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P).toString(QKeySequence::NativeText);
    const QString owner = trimmedName.isEmpty() ? tr("Your profile") : tr("%1's profile").arg(trimmedName);
    return QStringLiteral("%1 (%2)").arg(owner, shortcut);
}

SidebarRow* Sidebar::addRow(const library::Scope& scope, const QString& title, const QString& symbol)
{
    // The highlight moves at once; the store's answer follows as the next state.
    auto* row = new SidebarRow(scope, title, symbol, [this, scope] {
        showScope(scope);
        if (m_actions.select)
            m_actions.select(scope);
    });
    m_list->add(row);
    m_rows.push_back(row);
    return row;
}

void Sidebar::rebuildRows(const library::SidebarState& state)
{
    SidebarList* old = m_list;
    m_rows.clear();
    m_list = new SidebarList;
    m_folderRows->insertWidget(0, m_list);
    connect(m_list, &SidebarList::menuRequested, this, &Sidebar::onMenuKey);
    m_list->add(SidebarRow::header(tr("Library"), true));
    addRow(library::Scope::all(), tr("All Files"), QStringLiteral("photo.on.rectangle"));
    addRow({library::Scope::Kind::edited, {}}, tr("Edited"), QStringLiteral("slider.horizontal.3"));
    addRow({library::Scope::Kind::favorites, {}}, tr("Favorites"), QStringLiteral("heart"));
    m_list->add(SidebarRow::header(tr("Folders"), false));
    for (const auto& folder : state.folders) {
        SidebarRow* row = addRow(library::Scope::ofFolder(folder.url), folderName(folder.url), folderSymbol(folder.missing));
        row->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(row, &QWidget::customContextMenuRequested, row, [this, row, url = folder.url](const QPoint& at) {
            makeFolderMenu(url)->popup(row->mapToGlobal(at));
        });
    }
    // The new rows show the scope the old ones did, until the store says otherwise.
    showScope(m_shown);
    replaceList(old, m_list);
}

void Sidebar::replaceList(SidebarList* old, SidebarList* fresh)
{
    if (old) {
        // A newly made widget comes last among the window's stops; Tab must still meet the
        // rows where it met them before.
        QWidget::setTabOrder(old, fresh);
        if (old->hasFocus()) {
            // A widget laid out into a shown column shows a turn later; the keys need it now.
            fresh->show();
            fresh->setFocus(Qt::OtherFocusReason);
        }
        // A row of the old list may be mid-event (its context menu); it goes once that returns.
        old->hide();
        m_folderRows->removeWidget(old);
        old->deleteLater();
    }
    QWidget::setTabOrder(fresh, m_addFolder);
    QWidget::setTabOrder(m_addFolder, m_profile);
}

QMenu* Sidebar::makeFolderMenu(const std::filesystem::path& folder)
{
    // The menu belongs to the column and runs no loop of its own: the rows are made anew
    // whenever the folder list changes, also while the menu is up (its own Remove, a folder
    // handed over by a second start), and a row must be free to go then.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Show in File Manager"), this, [this, folder] { if (m_actions.reveal) m_actions.reveal(folder); });
    menu->addAction(tr("Reload"), this, [this, folder] { if (m_actions.reload) m_actions.reload(folder); });
    menu->addSeparator();
    menu->addAction(tr("Remove from Vellomarine"), this, [this, folder] { if (m_actions.remove) m_actions.remove(folder); });
    return menu;
}

void Sidebar::onMenuKey(SidebarRow* row)
{
    // The scope rows have no menu.
    if (row->scope().kind != library::Scope::Kind::folder)
        return;
    controls::popUpFromKeys(*makeFolderMenu(row->scope().folder), *row);
}

void Sidebar::setState(const library::SidebarState& state)
{
    if (!sameFolders(state, *m_state) || m_rows.size() != 3 + state.folders.size())
        rebuildRows(state);
    m_rows[0]->setCount(state.all);
    m_rows[1]->setCount(state.edited);
    m_rows[2]->setCount(state.favorites);
    for (std::size_t i = 0; i < state.folders.size(); ++i) {
        const auto& folder = state.folders[i];
        SidebarRow* row = m_rows[3 + i];
        row->setCount(folder.count);
        row->setSymbol(folderSymbol(folder.missing));
        controls::setPlainToolTip(*row, folderTooltip(folder.url, folder.missing));
    }
    const bool selectionMoved = state.selected != m_state->selected;
    *m_state = state;
    if (selectionMoved || !m_shown || m_shown != state.selected)
        showScope(state.selected);
}

void Sidebar::showScope(const std::optional<library::Scope>& scope)
{
    m_shown = scope;
    for (SidebarRow* row : m_rows)
        row->setSelected(scope && row->scope() == *scope);
}

void Sidebar::setLayoutWidth(std::optional<int> width)
{
    if (width == m_layoutWidth)
        return;
    m_layoutWidth = width;
    // A slide may close the column completely; at rest it keeps its minimum.
    setMinimumWidth(width ? 0 : qRound(controls::points(kMinimumWidthPoints)));
    placeContent();
}

void Sidebar::placeContent()
{
    // During a slide the rows keep their width and are cut off from the leading side.
    const int contentWidth = m_layoutWidth ? std::max(*m_layoutWidth, width()) : width();
    m_content->setGeometry(width() - contentWidth, 0, contentWidth, height());
}

void Sidebar::resizeEvent(QResizeEvent*) { placeContent(); }

bool Sidebar::event(QEvent* event)
{
    // A stop of the sidebar offers its plain keys up here before any window shortcut takes them
    // (Qt sends the offer to the focus widget's parents too); claiming them keeps the grid's
    // single-key commands from acting while the keys are elsewhere.
    if (event->type() == QEvent::ShortcutOverride && isPlainKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void Sidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double hairline = controls::points(0.5);
    painter.fillRect(QRectF(0, m_footer->y(), width(), hairline), controls::separator().resolve(this));
}

} // namespace app
