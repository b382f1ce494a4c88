#pragma once

#include "profile/IconCatalogue.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace core {
class SettingsStore;
struct Date;
}

namespace profile {

/// The photographer's profile: a first name, an avatar icon (a symbol name), the date it was
/// first created here, and the state of the first-run welcome (idle → asking → note → idle).
///
/// Assigning `name` or `icon` stores the value at once, exactly as assigned, under "profileName"
/// or "profileIcon"; there is no other save. The constructor only reads, except that it writes
/// "profileSince" once when that key is absent. "profileAsked" becomes true when the ask step of
/// the welcome ends; the launch sequence shows the welcome only while it is not.
///
/// Main thread only; the after-welcome action runs on the main queue.
class Profile final : public QObject {
    Q_OBJECT
public:
    static constexpr double kAfterWelcomeDelaySeconds = 0.45;
    static constexpr const char* kDefaultIcon = "camera.aperture";

    /// `feedbackAddress` decides whether the welcome shows its note step; `knows` tests symbol
    /// names (the stored icon and the catalogue).
    Profile(core::SettingsStore& settings, QString feedbackAddress, SymbolCheck knows, QObject* parent = nullptr);
    ~Profile() override;

    /// The process's profile over the application's settings and information list, made on first use.
    static Profile& shared();
    /// The feedback address the shell was built with; empty: the welcome has no note step.
    void setFeedbackAddress(const QString& address) { m_feedbackAddress = address; }

    QString name() const { return m_name; }
    void setName(const QString& name);
    QString icon() const { return m_icon; }
    void setIcon(const QString& icon);
    /// The name without surrounding white space and newlines; empty when nothing is left.
    QString trimmedName() const { return m_name.trimmed(); }
    core::Date since() const;

    bool welcoming() const { return m_welcoming; }
    bool welcomeNote() const { return m_welcomeNote; }
    /// Shows the welcome; the launch sequence installs `afterWelcome` first.
    void setWelcoming(bool welcoming);
    /// What runs once, 0.45 s after the welcome ends; replaces any earlier action.
    void setAfterWelcome(std::function<void()> action) { m_afterWelcome = std::move(action); }

    /// Ends the ask step: "Continue" (`keepName`) keeps the trimmed name, "Skip" empties it; then
    /// "profileAsked" is stored and the note step follows when a feedback address is configured,
    /// else the welcome ends. Nothing unless the ask step is shown.
    void finishWelcome(bool keepName);
    /// Ends the welcome and schedules the after-welcome action. Nothing while not welcoming.
    void endWelcome();

    /// The chooser's categories and the welcome's row, with only the symbols this system knows.
    const std::vector<IconCategory>& iconCategories() const { return m_categories; }
    const QStringList& welcomeIcons() const { return m_welcomeIcons; }
    bool knowsSymbol(const QString& name) const { return m_knows(name); }

Q_SIGNALS:
    void nameChanged();
    void iconChanged();
    void welcomeChanged();

private:
    void setWelcomeState(bool welcoming, bool note);

    core::SettingsStore& m_settings;
    QString m_feedbackAddress;
    SymbolCheck m_knows;
    QString m_name;
    QString m_icon;
    double m_sinceSeconds = 0; ///< "profileSince", seconds since 1970
    bool m_welcoming = false;
    bool m_welcomeNote = false;
    std::function<void()> m_afterWelcome;
    std::vector<IconCategory> m_categories;
    QStringList m_welcomeIcons;
};

} // namespace profile
