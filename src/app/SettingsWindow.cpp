#include "app/SettingsWindow.h"

#include "app/Updates.h"
#include "controls/FlatSegmented.h"
#include "controls/NeutralToggles.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "core/settings/SettingsStore.h"
#include "library/LibrarySlice.h"
#include "library/LibraryStore.h"

#include <QEvent>
#include <QFormLayout>
#include <QLabel>

namespace app {

SettingsWindow::SettingsWindow(library::LibraryStore& library, Updates& updates, core::SettingsStore& settings,
                               bool hasAnalyticsID, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_library(library)
    , m_updates(updates)
    , m_settings(settings)
{
    setWindowTitle(tr("Vellomarine Settings"));
    buildLayout(hasAnalyticsID);
    connect(&m_library.commandState(), &library::LibrarySliceSignals::valueChanged, this,
            &SettingsWindow::showCommandState);
    showCommandState();
}

void SettingsWindow::buildLayout(bool hasAnalyticsID)
{
    auto* form = new QFormLayout(this);
    const int padding = qRound(controls::points(24));
    form->setContentsMargins(padding, padding, padding, padding);
    form->setSizeConstraint(QLayout::SetFixedSize);

    m_appearance = new controls::FlatSegmented({{0, {}, tr("System")}, {1, {}, tr("Light")}, {2, {}, tr("Dark")}}, 24);
    m_appearance->setFixedWidth(qRound(controls::points(300)));
    connect(m_appearance, &controls::FlatSegmented::selectionChanged, this, [this](const QVariant& value) {
        m_library.setAppearance(static_cast<library::AppearanceMode>(value.toInt()));
    });
    form->addRow(tr("Appearance:"), m_appearance);

    m_photoBar = new controls::NeutralCheckbox(tr("Show the photo bar in the editor"));
    connect(m_photoBar, &QAbstractButton::toggled, this, [this](bool on) { m_library.setShowsFilmstrip(on); });
    form->addRow(QString(), m_photoBar);

    if (m_updates.hasUpdater()) {
        m_automaticUpdates = new controls::NeutralCheckbox(tr("Check for updates automatically"));
        m_automaticUpdates->setChecked(m_updates.checksAutomatically());
        connect(m_automaticUpdates, &QAbstractButton::toggled, &m_updates, &Updates::setChecksAutomatically);
        connect(&m_updates, &Updates::checksAutomaticallyChanged, m_automaticUpdates, &QAbstractButton::setChecked);
        form->addRow(QString(), m_automaticUpdates);
    }
    if (!hasAnalyticsID)
        return;
    m_shareUsage = new controls::NeutralCheckbox(tr("Share anonymous usage counts"));
    m_shareUsage->setChecked(m_settings.boolean(kShareUsageKey).value_or(true));
    connect(m_shareUsage, &QAbstractButton::toggled, this, [this](bool on) { m_settings.setBoolean(kShareUsageKey, on); });
    form->addRow(QString(), m_shareUsage);
    m_usageCaption = new QLabel(tr("Launches and how many photos you export, with the app and system versions.\n"
                                   "Never photos, file names, places or settings."));
    m_usageCaption->setObjectName("usageCaption");
    m_usageCaption->setTextFormat(Qt::PlainText);
    QFont small = m_usageCaption->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_usageCaption->setFont(small);
    form->addRow(QString(), m_usageCaption);
    colourCaption();
}

void SettingsWindow::colourCaption()
{
    if (!m_usageCaption)
        return;
    // Its own text colour does not follow an appearance switch by itself.
    QPalette palette = m_usageCaption->palette();
    palette.setColor(QPalette::WindowText, controls::secondaryLabelColor().resolve(this));
    m_usageCaption->setPalette(palette);
}

void SettingsWindow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        colourCaption();
}

void SettingsWindow::showCommandState()
{
    const auto& state = m_library.commandState().value();
    m_appearance->setSelection(static_cast<int>(state.appearance));
    const QSignalBlocker quiet(m_photoBar);
    m_photoBar->setChecked(state.showsFilmstrip);
}

} // namespace app
