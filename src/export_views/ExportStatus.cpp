#include "export_views/ExportStatus.h"

#include "controls/AnimatedIcons.h"
#include "controls/BoltIcon.h"
#include "controls/EaseCurve.h"
#include "controls/Effects.h"
#include "controls/FlatButton.h"
#include "controls/OverlayOrder.h"
#include "controls/Palette.h"
#include "controls/PlainText.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/SecondaryLabel.h"
#include "controls/StatusPill.h"
#include "controls/Symbols.h"
#include "controls/TouchButton.h"
#include "core/CountPhrase.h"
#include "export/Exporter.h"
#include "export_views/ExportDone.h"
#include "library/HandOff.h"
#include "platform/MainQueue.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QUrl>

#include <algorithm>

namespace export_views {

namespace {

constexpr double kSpacingPoints = 10;
constexpr double kBarWidthPoints = 140;
constexpr double kMarkPoints = 20;
// The widest a reason is shown on the pill; a longer one loses the middle of its path.
constexpr double kReasonPoints = 420;
constexpr double kBreathLow = 0.45;
constexpr double kBreathSeconds = 0.8;
constexpr controls::EaseCurve kEaseInOut{0.42, 0.0, 0.58, 1.0};

// The system orange of the warning mark, the same in both appearances.
const QColor kWarningOrange = QColor::fromRgbF(1.0, 0.58, 0.0);

/// A system symbol in a square, in a colour of its own.
class SymbolMark final : public QWidget {
public:
    SymbolMark(QString symbol, const controls::DynamicColor& colour)
        : m_symbol(std::move(symbol)), m_colour(colour)
    {
        const int side = qRound(controls::points(kMarkPoints));
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        controls::paintSymbol(painter, m_symbol, QRectF(rect()).adjusted(2, 2, -2, -2), m_colour.resolve(this));
    }

private:
    QString m_symbol;
    const controls::DynamicColor& m_colour;
};

const controls::DynamicColor& warningOrange()
{
    static const auto colour = controls::DynamicColor::fixed(kWarningOrange);
    return colour;
}

/// `label` made to show plain text in the pill's font.
QLabel* asPillText(QLabel* label)
{
    label->setTextFormat(Qt::PlainText);
    label->setFont(controls::StatusPill::font());
    return label;
}

QLabel* plainLabel() { return asPillText(new QLabel); }

bool isFolder(const QString& path) { return QFileInfo(path).isDir(); }

} // namespace

/// The bolt's slow pulse while a run goes on: full to 45 % opacity and back, ease-in-out over
/// 0.8 s each way, for as long as the widget lives; none with reduce-motion.
/// It pulses only while active: Qt cannot paint an opacity effect inside another, so it rests
/// while the pill itself fades.
class Breathing final : public QObject {
public:
    explicit Breathing(QWidget& target)
        : QObject(&target), m_effect(new QGraphicsOpacityEffect(&target)), m_opacity(1, [this] { step(); })
    {
        target.setGraphicsEffect(m_effect);
        m_effect->setEnabled(false);
    }

    void setActive(bool active)
    {
        active = active && !controls::reduceMotion();
        if (active == m_effect->isEnabled())
            return;
        m_effect->setEnabled(active);
        if (active)
            m_opacity.animateTo(kBreathLow, controls::Motion::curve(kEaseInOut, kBreathSeconds));
        else
            m_opacity.set(1);
    }

private:
    void step()
    {
        m_effect->setOpacity(m_opacity.value());
        if (m_effect->isEnabled() && !m_opacity.isMoving())
            m_opacity.animateTo(m_opacity.value() < 1 ? 1.0 : kBreathLow, controls::Motion::curve(kEaseInOut, kBreathSeconds));
    }

    QGraphicsOpacityEffect* m_effect;
    controls::AnimatedValue m_opacity;
};

/// One pill: a row of items on the status pill's capsule, with room around it for the shadow.
/// It fades itself: Qt draws a widget with a mask through an effect from the mask's corner, so
/// the strip (whose mask keeps clicks to the pill) fading as a whole would draw the pill at the
/// window's left edge.
class StatusPillRow final : public QWidget {
public:
    explicit StatusPillRow(QWidget* parent) : QWidget(parent), m_fade(new QGraphicsOpacityEffect(this))
    {
        m_fade->setOpacity(0);
        setGraphicsEffect(m_fade);
        setFont(controls::StatusPill::font());
        m_layout = new QHBoxLayout(this);
        m_layout->setSpacing(qRound(controls::points(kSpacingPoints)));
        const QSizeF padding = controls::StatusPill::sizeFor(QSizeF()) / 2;
        const double margin = controls::StatusPill::shadowMargin();
        m_layout->setContentsMargins(qRound(margin + padding.width()), qRound(margin + padding.height()),
                                     qRound(margin + padding.width()), qRound(margin + padding.height()));
    }

    QHBoxLayout& row() { return *m_layout; }

    /// Drawn at `opacity`; a whole pill is drawn without the effect, so that the bolt inside
    /// can pulse.
    void setOpacity(double opacity)
    {
        m_fade->setOpacity(opacity);
        m_fade->setEnabled(opacity < 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const double margin = controls::StatusPill::shadowMargin();
        controls::StatusPill::paint(painter, QRectF(rect()).adjusted(margin, margin, -margin, -margin), this);
    }

private:
    QGraphicsOpacityEffect* m_fade;
    QHBoxLayout* m_layout;
};

ExportStatus::ExportStatus(exporting::Exporter& exporter, library::Notice& notice, QWidget* parent)
    : QWidget(parent)
    , m_exporter(exporter)
    , m_notice(notice)
    , m_openFolder([](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); })
    , m_presence(0, [this] {
        m_progress->setOpacity(m_presence.value());
        m_result->setOpacity(m_presence.value());
        const bool settled = m_presence.value() >= 1;
        m_breathing->setActive(settled && m_shown == Shown::progress);
        if (m_presence.value() <= 0 && m_shown == Shown::nothing && isVisible()) {
            hide();
            Q_EMIT placeChanged();
        }
        placePill();
    })
{
    setAttribute(Qt::WA_TranslucentBackground);
    buildProgressPill();
    buildResultPill();
    connect(&m_exporter, &exporting::Exporter::runningChanged, this, [this] { refresh(); });
    connect(&m_exporter, &exporting::Exporter::doneChanged, this, [this] { refreshProgress(); });
    connect(&m_exporter, &exporting::Exporter::totalChanged, this, [this] { refreshProgress(); });
    connect(&m_exporter, &exporting::Exporter::finishedFolderChanged, this, [this] { refresh(); });
    // A result on show always tells the failures and the cancellation of the run it reports.
    connect(&m_exporter, &exporting::Exporter::failuresChanged, this, [this] { refreshShownResult(); });
    connect(&m_exporter, &exporting::Exporter::wasCancelledChanged, this, [this] { refreshShownResult(); });
    hide();
    refresh();
}

ExportStatus::~ExportStatus() = default;

void ExportStatus::buildProgressPill()
{
    m_progress = new StatusPillRow(this);
    auto* bolt = new controls::BoltIcon(0, 0, true, controls::exportTint());
    // A 12 pt glyph: the icon draws it at 70 % of its side.
    bolt->setFixedSize(qRound(controls::points(17)), qRound(controls::points(17)));
    m_breathing = new Breathing(*bolt);
    m_bar = new controls::ChargeBar;
    m_bar->setFixedWidth(qRound(controls::points(kBarWidthPoints)));
    m_progressText = plainLabel();
    m_stop = new controls::FlatButton(tr("Stop"), false, 10);
    m_progress->row().addWidget(bolt);
    m_progress->row().addWidget(m_bar);
    m_progress->row().addWidget(m_progressText);
    m_progress->row().addWidget(m_stop);
    connect(m_stop, &QAbstractButton::clicked, this, [this] { stop(); });
    m_progress->hide();
}

void ExportStatus::buildResultPill()
{
    m_result = new StatusPillRow(this);
    m_summary = plainLabel();
    m_reason = asPillText(new controls::SecondaryLabel);
    m_reason->hide();
    m_showFolder = new controls::FlatButton(tr("Show in File Manager"), false, 10);
    m_close = new controls::TouchButton({}, QStringLiteral("xmark"));
    m_close->setAccessibleName(tr("Close"));
    m_result->row().addWidget(m_summary);
    m_result->row().addWidget(m_reason);
    m_result->row().addWidget(m_showFolder);
    m_result->row().addWidget(m_close);
    connect(m_showFolder, &QAbstractButton::clicked, this, [this] { showFinishedFolder(); });
    connect(m_close, &QAbstractButton::clicked, this, [this] { dismiss(); });
    m_result->hide();
}

void ExportStatus::showFinishedFolder()
{
    const QString& folder = m_exporter.finishedFolder();
    if (folder.isEmpty())
        return;
    if (isFolder(folder)) {
        library::reportHandOff(m_openFolder(folder), library::HandOffTarget::fileManager, m_notice);
        return;
    }
    // Gone since the run ended (one look, at a click, as opening it would take): the button
    // offers nothing any more. The keys stay on the pill.
    if (m_showFolder->hasFocus())
        m_close->setFocus(Qt::OtherFocusReason);
    m_showFolder->hide();
    updateGeometry();
    placePill();
    Q_EMIT placeChanged();
}

void ExportStatus::stop() { m_exporter.cancellation()->cancel(); }

void ExportStatus::dismiss() { m_exporter.clearFinishedFolder(); }

QString ExportStatus::text() const
{
    switch (m_shown) {
    case Shown::progress: return m_progressText->text();
    case Shown::result: return m_summary->text();
    case Shown::nothing: break;
    }
    return {};
}

QString ExportStatus::textToolTip() const { return m_shown == Shown::result ? m_summary->toolTip() : QString(); }

void ExportStatus::refreshShownResult()
{
    if (m_shown == Shown::result)
        refreshResult();
}

void ExportStatus::refresh()
{
    const Shown wanted = m_exporter.running()                      ? Shown::progress
                         : !m_exporter.finishedFolder().isEmpty() ? Shown::result
                                                                   : Shown::nothing;
    if (wanted == Shown::result && m_shown != Shown::result)
        scheduleAutoDismiss();
    if (wanted != Shown::result)
        ++m_dismissToken; // the result going away cancels its clearing
    const bool changed = wanted != m_shown;
    m_shown = wanted;
    if (wanted == Shown::progress)
        refreshProgress();
    if (wanted == Shown::result)
        refreshResult();
    Q_EMIT placeChanged();
    if (!changed)
        return;
    const auto motion = controls::Motion::curve(controls::easeOut.curve, controls::easeOut.durationSeconds);
    if (wanted == Shown::nothing) {
        // The last pill stays while it fades out.
        m_presence.animateTo(0, motion);
        return;
    }
    m_progress->setVisible(wanted == Shown::progress);
    m_result->setVisible(wanted == Shown::result);
    m_presence.set(0);
    show();
    // Among its window's overlays, as the notice pill is.
    controls::bringToFront(*this);
    Q_EMIT placeChanged();
    m_presence.animateTo(1, motion);
}

void ExportStatus::refreshProgress()
{
    m_bar->setFraction(double(m_exporter.done()) / std::max(m_exporter.total(), 1));
    m_progressText->setText(tr("Exporting %1 of %2").arg(m_exporter.done()).arg(m_exporter.total()));
    placePill(); // the line may have grown
}

void ExportStatus::refreshResult()
{
    const QStringList& failures = m_exporter.failures();
    const bool cancelled = m_exporter.wasCancelled();
    delete m_mark;
    if (failures.isEmpty() && !cancelled) {
        m_mark = new ExportDone;
        m_markSymbol.clear();
    } else {
        m_markSymbol = cancelled ? QStringLiteral("stop.circle") : QStringLiteral("exclamationmark.triangle.fill");
        m_mark = new SymbolMark(m_markSymbol, cancelled ? controls::secondaryLabelColor() : warningOrange());
    }
    m_result->row().insertWidget(0, m_mark);

    const QString& runFailure = m_exporter.runFailure();
    QString summary;
    if (!runFailure.isEmpty())
        summary = QStringLiteral("None of ") + core::countPhrase(m_exporter.total(), u"photo", u"photos")
                  + QStringLiteral(" exported");
    else if (cancelled)
        summary = QStringLiteral("Stopped after %1 of ").arg(m_exporter.done())
                  + core::countPhrase(m_exporter.total(), u"photo", u"photos")
                  // The photos it got through need not be written ones.
                  + (failures.isEmpty() ? QString() : QStringLiteral(", %1 failed").arg(failures.size()));
    else if (!failures.isEmpty())
        summary = tr("%1 of %2 failed").arg(failures.size()).arg(std::max(m_exporter.total(), 1));
    else
        summary = core::countPhrase(m_exporter.done(), u"photo", u"photos") + QStringLiteral(" exported");
    m_summary->setText(summary);
    m_summary->setToolTip(controls::plainToolTip(failures.join(QLatin1Char('\n'))));
    showReason(runFailure);
    m_showFolder->setVisible(m_exporter.finishedFolderExists());
    updateGeometry();
    placePill();
}

void ExportStatus::showReason(const QString& reason)
{
    m_reason->setVisible(!reason.isEmpty());
    const int widest = qRound(controls::points(kReasonPoints));
    m_reason->setText(m_reason->fontMetrics().elidedText(reason, Qt::ElideMiddle, widest));
    m_reason->setToolTip(controls::plainToolTip(reason));
}

void ExportStatus::scheduleAutoDismiss()
{
    const auto token = ++m_dismissToken;
    const QString folder = m_exporter.finishedFolder();
    std::weak_ptr<int> alive = m_alive;
    platform::mainQueue().after(kAutoDismissSeconds, [this, alive, token, folder] {
        if (alive.expired() || token != m_dismissToken)
            return;
        if (m_exporter.running() || m_exporter.finishedFolder() != folder || !m_exporter.failures().isEmpty())
            return;
        m_exporter.clearFinishedFolder();
    });
}

QSize ExportStatus::sizeHint() const
{
    const QWidget* pill = m_shown == Shown::result ? static_cast<QWidget*>(m_result) : m_progress;
    const QSize size = pill->sizeHint();
    return {size.width(), size.height() + qRound(controls::points(kEntryDropPoints))};
}

void ExportStatus::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePill();
}

void ExportStatus::placePill()
{
    // Comes in and goes out from 8 pt lower.
    const double drop = controls::points(kEntryDropPoints) * (1 - m_presence.value());
    for (QWidget* pill : {static_cast<QWidget*>(m_progress), static_cast<QWidget*>(m_result)}) {
        const QSize size = pill->sizeHint();
        pill->setGeometry((width() - size.width()) / 2, qRound(drop), size.width(), size.height());
    }
    // The widget spans the window's bottom edge; only the pill may take the clicks there, the
    // rest reach the strip and the bars beneath.
    const QWidget* shown = m_result->isHidden() ? static_cast<QWidget*>(m_progress) : m_result;
    setMask(shown->geometry());
}

} // namespace export_views
