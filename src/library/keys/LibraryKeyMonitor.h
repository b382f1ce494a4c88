#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace library {

class LibraryStore;

/// The application-wide key monitor: sees every key press and release before the focused widget
/// and hands those of the library's window to the store's key handling, consuming the keys it
/// acts on. A key the store would act on also wins over a menu shortcut bound to it (its
/// shortcut override is accepted), as the library's keys come before the window's own.
///
/// A key acts only in the window that holds it: a key typed in any other window (the settings
/// window, the About box, an alert, a file dialog, a chooser, a menu) passes untouched, whatever
/// has the focus there, even nothing. Install it on the application object. Holds the store and
/// the window weakly: once either is gone, keys pass untouched. Main thread only.
class LibraryKeyMonitor final : public QObject {
    Q_OBJECT
public:
    /// `window` is the window whose keys are the library's: the one showing the grid and the editor.
    LibraryKeyMonitor(LibraryStore& store, QWidget& window, QObject* parent = nullptr);

    /// How a focus that Space and Return click is told (`KeyFocus::control`): the controls' own
    /// rule, which this layer cannot see. Without one, no focus counts as such a control.
    void setControlRule(std::function<bool(const QWidget&)> clickedByKeys) { m_isControl = std::move(clickedByKeys); }
    /// How the window's home for the keys is told (`KeyFocus::home`: the editor's canvas), which
    /// this layer cannot see either. Without one, only the grid counts as the keys' home.
    void setHomeRule(std::function<bool(const QWidget&)> isHome) { m_isHome = std::move(isHome); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<LibraryStore> m_store;
    QPointer<QWidget> m_window;
    std::function<bool(const QWidget&)> m_isControl;
    std::function<bool(const QWidget&)> m_isHome;
};

} // namespace library
