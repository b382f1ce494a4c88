/*
 * Keeps the name, icon, first-use date and welcome state in memory and writes the lasting ones
 * through to the settings. A setter changes the member, then the settings, then emits, so a slot
 * that reads the profile back sees the new value. The two welcome flags change together in
 * setWelcomeState, whose one signal tells listeners to look again. The ask step leads to the note
 * or straight to endWelcome, which releases the after-welcome action.
 */
#include "profile/Profile.h"

#include "controls/Symbols.h"
#include "core/AppInfo.h"
#include "core/Date.h"
#include "core/settings/RunMode.h"
#include "core/settings/SettingsStore.h"
#include "platform/Clock.h"
#include "platform/MainQueue.h"


namespace profile {

namespace {

constexpr const char* kNameKey = "profileName";
constexpr const char* kIconKey = "profileIcon";
constexpr const char* kSinceKey = "profileSince";
constexpr const char* kAskedKey = "profileAsked";

} // namespace

// The icon lists are built from m_knows, not from the moved-from parameter, so m_knows must stay
// declared before them in the class.
Profile::Profile(core::SettingsStore& settings, QString feedbackAddress, SymbolCheck knows, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_feedbackAddress(std::move(feedbackAddress))
    , m_knows(std::move(knows))
    , m_categories(knownIconCategories(m_knows))
    , m_welcomeIcons(knownWelcomeIcons(m_knows))
{
    m_name = QString::fromStdString(settings.string(kNameKey).value_or(std::string{}));
    // An icon this system does not know stays stored: a later system may know it again.
    const auto storedIcon = settings.string(kIconKey);
    const QString icon = storedIcon ? QString::fromStdString(*storedIcon) : QString();
    m_icon = storedIcon && m_knows(icon) ? icon : QString::fromLatin1(kDefaultIcon);
    if (!settings.contains(kSinceKey))
        settings.setNumber(kSinceKey, platform::wallSeconds());
    m_sinceSeconds = settings.number(kSinceKey).value_or(0);
}

Profile::~Profile() = default;

core::Date Profile::since() const { return core::Date{m_sinceSeconds}; }

Profile& Profile::shared()
{
    static Profile* profile = [] {
        const auto& address = core::AppInfo::shared().feedbackEmail;
        return new Profile(core::appDefaults(), address ? QString::fromStdString(*address) : QString(),
                           [](const QString& name) { return controls::hasSymbol(name); });
    }();
    return *profile;
}

void Profile::setName(const QString& name)
{
    m_name = name;
    m_settings.setString(kNameKey, name.toStdString());
    Q_EMIT nameChanged();
}

void Profile::setIcon(const QString& icon)
{
    m_icon = icon;
    m_settings.setString(kIconKey, icon.toStdString());
    Q_EMIT iconChanged();
}

// Welcoming again keeps a note step that is already showing. Passing false ends the welcome
// without queuing the after-welcome action; only endWelcome does that.
void Profile::setWelcoming(bool welcoming) { setWelcomeState(welcoming, welcoming && m_welcomeNote); }

void Profile::finishWelcome(bool keepName)
{
    if (!m_welcoming || m_welcomeNote)
        return;
    if (!keepName)
        setName(QString());
    // Typing stores the text untrimmed; here " Ann " becomes "Ann".
    setName(trimmedName());
    m_settings.setBoolean(kAskedKey, true);
    if (!m_feedbackAddress.isEmpty())
        setWelcomeState(true, true);
    else
        endWelcome();
}

void Profile::endWelcome()
{
    if (!m_welcoming)
        return;
    setWelcomeState(false, false);
    // Emptied before the action is queued, so a later welcome does not run it again.
    auto action = std::exchange(m_afterWelcome, nullptr);
    if (action)
        platform::mainQueue().after(kAfterWelcomeDelaySeconds, std::move(action));
}

void Profile::setWelcomeState(bool welcoming, bool note)
{
    if (welcoming == m_welcoming && note == m_welcomeNote)
        return;
    m_welcoming = welcoming;
    m_welcomeNote = note;
    Q_EMIT welcomeChanged();
}

} // namespace profile
