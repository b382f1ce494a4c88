#pragma once

#include <QObject>

#include <functional>
#include <memory>

namespace app {

/// What the shell needs of a software updater: two observable flags, one of them settable, a
/// check in the background and one the user asked for. A Linux build names no update feed (the
/// system's package manager updates the program), so the process has none; tests hand in a fake.
///
/// Contract for implementations: `onChanged` may be called from any thread after a flag moved;
/// `Updates` re-reads the flags on the main thread.
class Updater {
public:
    virtual ~Updater() = default;
    virtual bool canCheck() const = 0;
    virtual bool checksAutomatically() const = 0;
    virtual void setChecksAutomatically(bool on) = 0;
    virtual void checkInBackground() = 0;
    /// A check the user asked for; the updater shows its own windows.
    virtual void checkForUpdates() = 0;
    virtual void setOnChanged(std::function<void()> onChanged) = 0;
};

/// The updater as the menu, the settings window and the launch hook see it: present or not, and
/// its two flags mirrored on the main thread. Without an updater (no feed, or the test sandbox)
/// both flags stay false, nothing is checked and the views leave their update items out.
///
/// Main thread only; `shared()` lives as long as the process.
class Updates final : public QObject {
    Q_OBJECT
public:
    /// `updater` may be null. Its flags are read at once, then after each of its change reports.
    explicit Updates(std::unique_ptr<Updater> updater, QObject* parent = nullptr);
    ~Updates() override;

    /// The process's instance: this build names no update feed, so it has no updater.
    static Updates& shared();

    bool hasUpdater() const { return m_updater != nullptr; }
    bool canCheck() const { return m_canCheck; }
    bool checksAutomatically() const { return m_checksAutomatically; }
    /// Stores the flag, then passes it to the updater only when the updater's own value differs.
    void setChecksAutomatically(bool on);
    /// The "Check for Updates…" action; nothing without an updater.
    void checkForUpdates();
    /// The launch hook's part: a background check when the updater checks automatically.
    void checkInBackgroundIfAutomatic();

Q_SIGNALS:
    void canCheckChanged(bool canCheck);
    void checksAutomaticallyChanged(bool on);

private:
    void readUpdater();

    std::unique_ptr<Updater> m_updater;
    bool m_canCheck = false;
    bool m_checksAutomatically = false;
};

} // namespace app
