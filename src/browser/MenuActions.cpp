/*
 * Builds the photo context menu from the rows the store offers and turns the chosen row back into
 * a store call. Each row carries its action as an integer in the `QAction`'s data; on a choice
 * that integer is cast back and handed on with the clicked photo and the targets.
 */
#include "browser/MenuActions.h"

#include <QMenu>

namespace browser {

void performMenuAction(library::LibraryStore& store, library::LibraryMenuItem::Action action,
                       const core::Photo& clicked, const std::vector<core::Photo>& targets)
{
    using Action = library::LibraryMenuItem::Action;
    // Favorite, paste and revert take paths, whereas export, reveal and trash take the photos
    // themselves.
    std::vector<library::Path> urls;
    for (const core::Photo& photo : targets)
        urls.push_back(photo.url);
    switch (action) {
    case Action::open: store.openInEditor(clicked); break;
    case Action::info: store.requestInfo(clicked); break;
    case Action::favorite: store.toggleFavorites(urls); break;
    case Action::copy: store.copyAdjustments(clicked.url); break;
    case Action::paste: store.pasteAdjustments(urls); break;
    case Action::revert: store.revertToOriginal(urls); break;
    case Action::exportPhotos:
        // The sheet reads the recipes from the library: the open photo's last change goes first.
        if (store.isEditing() && store.editor())
            store.editor()->saveEdit();
        store.setExportRequest(targets);
        break;
    case Action::reveal: store.revealInFileManager(targets); break;
    case Action::trash: store.confirmTrash(targets); break;
    case Action::separator: break;
    }
}

void popupPhotoMenu(library::LibraryStore& store, const core::Photo& clicked, const std::vector<core::Photo>& targets,
                    bool showsOpen, QWidget* parent, QPoint globalPos)
{
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const library::LibraryMenuItem& item : store.contextMenu(clicked, targets, showsOpen)) {
        if (item.action == library::LibraryMenuItem::Action::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.title);
        action->setEnabled(item.enabled);
        // The cast back in the `triggered` handler relies on this being set on each row that can
        // be chosen.
        action->setData(int(item.action));
    }
    // `popup` returns at once, so the photo and targets are captured by copy. The store is
    // captured by reference and must outlive the menu.
    QObject::connect(menu, &QMenu::triggered, menu, [&store, clicked, targets](QAction* action) {
        performMenuAction(store, library::LibraryMenuItem::Action(action->data().toInt()), clicked, targets);
    });
    menu->popup(globalPos);
}

} // namespace browser
