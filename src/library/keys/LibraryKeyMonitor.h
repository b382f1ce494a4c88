#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;

namespace library {

class LibraryStore;

/// The application-wide key monitor: sees every key press and release before the focused widget
/// and hands them to the store's key handling, consuming the keys it acts on. A key the store
/// would act on also wins over a menu shortcut bound to it (its shortcut override is accepted),
/// as the library's keys come before the window's own. Install it on the application object.
/// Holds the store weakly: once the store is gone, keys pass untouched. Main thread only.
class LibraryKeyMonitor final : public QObject {
    Q_OBJECT
public:
    explicit LibraryKeyMonitor(LibraryStore& store, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<LibraryStore> m_store;
};

} // namespace library
