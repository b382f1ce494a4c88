/*
 * Follows the desktop's colour preference over D-Bus and passes it on as a Qt signal. Installing a
 * source first subscribes to its changes, then reads the current value; both results go through
 * one reporting step that drops repeats. A missing bus, a failed call or an unusable reply ends as
 * no preference. A generation number captured by the callback keeps a replaced source from
 * reporting.
 */
#include "platform/DesktopColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLoggingCategory>

namespace platform {
namespace {

Q_LOGGING_CATEGORY(lcAppearance, "vellomarine.appearance")

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
// A portal that is being started can take a while; the window must not wait for it.
constexpr int kReadTimeoutMs = 300;

/// The portal wraps the value in one variant (SettingChanged) or two (Read).
ColorScheme schemeOf(QVariant value)
{
    // Peels off every layer, so a value in one variant or two ends at the same number; one that
    // does not convert counts as no preference.
    while (value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool ok = false;
    const unsigned number = value.toUInt(&ok);
    return ok ? colorSchemeFromSetting(number) : ColorScheme::noPreference;
}

class PortalSource final : public QObject, public ColorSchemeSource {
    Q_OBJECT
public:
    ColorScheme read() override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return ColorScheme::noPreference;
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
        call << kNamespace << kKey;
        // Blocks the calling thread for at most kReadTimeoutMs; a timeout comes back as an error
        // message and takes the branch below.
        const QDBusMessage reply = bus.call(call, QDBus::Block, kReadTimeoutMs);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
            qCInfo(lcAppearance) << "no colour-scheme preference from the portal:" << reply.errorMessage();
            return ColorScheme::noPreference;
        }
        return schemeOf(reply.arguments().first());
    }

    void watch(std::function<void(ColorScheme)> changed) override
    {
        m_changed = std::move(changed);
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return;
        // QtDBus matches the signal's arguments against this slot's signature, so the slot must
        // keep taking two strings and a variant.
        bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                    SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    }

private Q_SLOTS:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value)
    {
        // The portal sends this signal for other settings too, so they are filtered out here.
        if (nameSpace != kNamespace || key != kKey || !m_changed)
            return;
        m_changed(schemeOf(value.variant()));
    }

private:
    std::function<void(ColorScheme)> m_changed;
};

} // namespace

ColorScheme colorSchemeFromSetting(unsigned value)
{
    switch (value) {
    case 1: return ColorScheme::dark;
    case 2: return ColorScheme::light;
    default: return ColorScheme::noPreference;
    }
}

std::unique_ptr<ColorSchemeSource> makePortalColorSchemeSource()
{
    return std::make_unique<PortalSource>();
}

DesktopColorScheme& DesktopColorScheme::shared()
{
    static DesktopColorScheme* scheme = new DesktopColorScheme; // lives as long as the process
    return *scheme;
}

void DesktopColorScheme::setSource(std::unique_ptr<ColorSchemeSource> source)
{
    // Advanced even for a null source, so callbacks holding an older number fail the comparison
    // below.
    const unsigned generation = ++m_generation;
    m_source = std::move(source);
    if (!m_source) {
        report(ColorScheme::noPreference);
        return;
    }
    m_source->watch([this, generation](ColorScheme scheme) {
        if (generation == m_generation)
            report(scheme);
    });
    // Read after subscribing, since a change between the two steps could otherwise be missed.
    report(m_source->read());
}

void DesktopColorScheme::report(ColorScheme scheme)
{
    if (scheme == m_scheme)
        return;
    // Stored before emitting, so a slot that asks for colorScheme() sees the new value.
    m_scheme = scheme;
    Q_EMIT colorSchemeChanged(scheme);
}

} // namespace platform

#include "DesktopColorScheme.moc"
