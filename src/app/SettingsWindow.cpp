/*
 * Builds a form once, in the constructor, and from then on passes values between its controls and
 * the objects that own them. The appearance and the photo bar follow the library's command state
 * through one refresh method, while the profile and update rows listen to their owners' change
 * signals. The reduce-motion and usage boxes read their settings only while the form is built and
 * write them on each toggle. The icon chooser is a separate popup, made on first use, kept for
 * later openings and closed whenever the window hides.
 */
#include "app/SettingsWindow.h"

#include "app/Updates.h"
#include "app/WindowPopup.h"
#include "controls/FlatSegmented.h"
#include "controls/NeutralToggles.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/SecondaryLabel.h"
#include "core/settings/SettingsStore.h"
#include "library/LibrarySlice.h"
#include "library/LibraryStore.h"
#include "profile/Avatar.h"
#include "profile/IconChooser.h"
#include "profile/Profile.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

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
    // The signal only reports later changes, so the first state is shown by hand. This has to
    // follow buildLayout, which creates the two controls it fills.
    showCommandState();
}

void SettingsWindow::buildLayout(bool hasAnalyticsID)
{
    auto* form = new QFormLayout(this);
    const int padding = qRound(controls::points(24));
    form->setContentsMargins(padding, padding, padding, padding);
    // The window takes the size its rows ask for and cannot be resized by the user.
    form->setSizeConstraint(QLayout::SetFixedSize);

    // Built before its label, because the label's height is read from m_profileIcon, which this
    // call sets.
    QLayout* profileRow = buildProfileRow();
    // The label sits level with the avatar and the field, whose row is taller than a line.
    auto* you = new QLabel(tr("You:"), this);
    you->setFixedHeight(m_profileIcon->sizeHint().height());
    you->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(you, profileRow);

    // The segment ids are the integer values of library::AppearanceMode: picking "Dark" sends 2,
    // which is cast to the enum, and showCommandState casts the other way. Reordering the enum
    // means changing these ids too.
    m_appearance = new controls::FlatSegmented({{0, {}, tr("System")}, {1, {}, tr("Light")}, {2, {}, tr("Dark")}}, 24);
    m_appearance->setFixedWidth(qRound(controls::points(300)));
    connect(m_appearance, &controls::FlatSegmented::selectionChanged, this, [this](const QVariant& value) {
        m_library.setAppearance(static_cast<library::AppearanceMode>(value.toInt()));
    });
    form->addRow(tr("Appearance:"), m_appearance);

    m_photoBar = new controls::NeutralCheckbox(tr("Show the photo bar in the editor"));
    connect(m_photoBar, &QAbstractButton::toggled, this, [this](bool on) { m_library.setShowsFilmstrip(on); });
    form->addRow(QString(), m_photoBar);

    m_reduceMotion = new controls::NeutralCheckbox(tr("Reduce motion"));
    m_reduceMotion->setChecked(m_settings.boolean(controls::kReduceMotionKey).value_or(false));
    // The forced state is only displayed. As toggled is connected further down, checking the box
    // here does not overwrite the stored choice, which applies again once the variable is gone.
    if (controls::reduceMotionForcedByEnvironment()) {
        m_reduceMotion->setChecked(true);
        m_reduceMotion->setEnabled(false);
        m_reduceMotion->setToolTip(tr("Turned on by VELLOMARINE_REDUCE_MOTION=1"));
    }
    connect(m_reduceMotion, &QAbstractButton::toggled, this,
            [this](bool on) { m_settings.setBoolean(controls::kReduceMotionKey, on); });
    form->addRow(QString(), m_reduceMotion);

    if (m_updates.hasUpdater()) {
        m_automaticUpdates = new controls::NeutralCheckbox(tr("Check for updates automatically"));
        m_automaticUpdates->setChecked(m_updates.checksAutomatically());
        connect(m_automaticUpdates, &QAbstractButton::toggled, &m_updates, &Updates::setChecksAutomatically);
        // The box and the updater feed each other without looping, since setChecked emits toggled
        // only when the state really changes.
        connect(&m_updates, &Updates::checksAutomaticallyChanged, m_automaticUpdates, &QAbstractButton::setChecked);
        form->addRow(QString(), m_automaticUpdates);
    }
    // Ends the form early, leaving m_shareUsage and m_usageCaption null. A row that does not
    // depend on the analytics identifier must be added above this point.
    if (!hasAnalyticsID)
        return;
    m_shareUsage = new controls::NeutralCheckbox(tr("Share anonymous usage counts"));
    // A setting that was never stored counts as on.
    m_shareUsage->setChecked(m_settings.boolean(kShareUsageKey).value_or(true));
    connect(m_shareUsage, &QAbstractButton::toggled, this, [this](bool on) { m_settings.setBoolean(kShareUsageKey, on); });
    form->addRow(QString(), m_shareUsage);
    m_usageCaption = new controls::SecondaryLabel(tr("Launches and how many photos you export, with the app and system versions.\n"
                                                       "Never photos, file names, places or settings."));
    m_usageCaption->setObjectName("usageCaption");
    m_usageCaption->setTextFormat(Qt::PlainText);
    QFont small = m_usageCaption->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    m_usageCaption->setFont(small);
    form->addRow(QString(), m_usageCaption);
}

// Sets m_profileIcon and m_profileName on the way. The returned layout has no parent until the
// form adopts it in addRow.
QLayout* SettingsWindow::buildProfileRow()
{
    auto& profile = profile::Profile::shared();
    auto* row = new QHBoxLayout;
    row->setSpacing(qRound(controls::points(10)));
    auto* avatar = new profile::AvatarButton(profile.icon(), 30, this);
    avatar->setToolTip(tr("Choose your icon"));
    // The avatar is the connection's context, so the link to the shared profile ends when the
    // button is destroyed.
    connect(&profile, &profile::Profile::iconChanged, avatar, [avatar, &profile] { avatar->setIcon(profile.icon()); });
    // Works as a toggle, because iconChooser() is null unless the popup is on screen.
    connect(avatar, &QAbstractButton::clicked, this, [this] { setChoosingIcon(!iconChooser()); });
    m_profileIcon = avatar;
    row->addWidget(avatar);

    m_profileName = new QLineEdit(profile.name(), this);
    m_profileName->setPlaceholderText(tr("Your first name"));
    m_profileName->setFixedWidth(qRound(controls::points(180)));
    // Every edit is stored as typed; a change made elsewhere (the welcome) is shown here.
    connect(m_profileName, &QLineEdit::textEdited, this, [&profile](const QString& text) { profile.setName(text); });
    connect(&profile, &profile::Profile::nameChanged, m_profileName, [this, &profile] {
        // Typing comes back here through the profile's own signal. Setting the same text again
        // would move the cursor to the end and clear the undo history, so equal text is left
        // alone. setText does not emit textEdited, so nothing is written back.
        if (m_profileName->text() != profile.name())
            m_profileName->setText(profile.name());
    });
    row->addWidget(m_profileName);
    row->addStretch();
    return row;
}

QWidget* SettingsWindow::iconChooser() const
{
    // The popup object outlives its closing, so a non-null pointer alone does not mean that the
    // chooser is open.
    return m_chooser && m_chooser->isVisible() ? m_chooser->content() : nullptr;
}

void SettingsWindow::setChoosingIcon(bool choosing)
{
    if (!choosing) {
        // Closing before the chooser was ever opened does nothing, which lets hideEvent call this
        // every time.
        if (m_chooser)
            m_chooser->close();
        return;
    }
    // The same popup is shown again on later openings, so it must not delete itself when closed.
    if (!m_chooser) {
        m_chooser = new WindowPopup(new profile::IconChooser(profile::Profile::shared()), this);
        m_chooser->setObjectName(QStringLiteral("iconChooser"));
    }
    m_chooser->showBelow(*m_profileIcon);
}

void SettingsWindow::hideEvent(QHideEvent* event)
{
    setChoosingIcon(false); // a popup window of its own does not leave with this one
    QWidget::hideEvent(event);
}

void SettingsWindow::keyPressEvent(QKeyEvent* event)
{
    // Keys the open chooser takes never come here: it is a window of its own.
    if (event->key() == Qt::Key_Escape || event->matches(QKeySequence::Close)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SettingsWindow::showCommandState()
{
    const auto& state = m_library.commandState().value();
    m_appearance->setSelection(static_cast<int>(state.appearance));
    // Without the blocker, setChecked would emit toggled and send the library's own value back to
    // it while it is being shown. Signals resume when the blocker goes out of scope.
    const QSignalBlocker quiet(m_photoBar);
    m_photoBar->setChecked(state.showsFilmstrip);
}

} // namespace app
