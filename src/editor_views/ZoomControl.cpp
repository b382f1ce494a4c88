/*
 * Keeps a row of zoom widgets in step with a viewport model it doesn't own. Steps and slider drags
 * leave as a zoom fraction for the viewport, while a click on the label goes through the
 * `animateZoom` callback instead. The widgets are refreshed from the viewport's change signals, so
 * `onViewportChanged` is the one place that sets the label and slider after construction.
 * `m_syncing` keeps that refresh from being taken for a drag. A second pair of signals, from the
 * editor status, decides through `m_fade` whether the control is offered.
 */
#include "editor_views/ZoomControl.h"

#include "controls/CardBackground.h"
#include "controls/EaseCurve.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/QuietSlider.h"
#include "controls/TouchButton.h"
#include "core/StepGrid.h"
#include "editor/EditorStatus.h"
#include "editor/ViewportModel.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace editor_views {

namespace {

constexpr double kFadeSeconds = 0.15;

/// A zoom button: a secondary-coloured symbol in an 18 pt square.
class ZoomButton final : public controls::TouchButton {
public:
    ZoomButton(const QString& symbol, const QString& tip, QWidget* parent)
        : controls::TouchButton({}, symbol, parent)
    {
        setToolTip(tip);
        setFixedSize(qRound(controls::points(18)), qRound(controls::points(18)));
    }

protected:
    QColor labelColor() const override { return controls::secondaryLabelColor().resolve(this); }
    QFont labelFont() const override
    {
        QFont font = controls::TouchButton::labelFont();
        font.setPixelSize(qRound(controls::points(12)));
        return font;
    }
};

/// The percentage button: 11 pt digits of one width, in a 40 pt frame.
class ZoomLabel final : public controls::TouchButton {
public:
    // The fixed width keeps the row from shifting as the text changes between, say, "Fit" and
    // "141%".
    explicit ZoomLabel(QWidget* parent)
        : controls::TouchButton(QStringLiteral("Fit"), {}, parent)
    {
        setFixedWidth(qRound(controls::points(40)));
    }

protected:
    QFont labelFont() const override
    {
        QFont font = controls::TouchButton::labelFont();
        font.setPixelSize(qRound(controls::points(11)));
        font.setWeight(QFont::Normal);
        return font;
    }
};

} // namespace

ZoomControl::ZoomControl(editor::ViewportModel& viewport, editor::EditorStatus& status,
                         std::function<void(std::optional<double>)> animateZoom, QWidget* parent)
    : QWidget(parent)
    , m_viewport(viewport)
    , m_status(status)
    , m_animateZoom(std::move(animateZoom))
{
    setObjectName(QStringLiteral("zoomControl"));
    setAttribute(Qt::WA_TranslucentBackground);
    buildLayout();
    // The widgets and the fade must exist before the slots can run: `onViewportChanged`
    // dereferences the label and slider, `onAvailabilityChanged` the fade.
    m_fade = std::make_unique<OpacityFade>(*this, 0.0);
    connect(&viewport, &editor::ViewportModel::zoomChanged, this, &ZoomControl::onViewportChanged);
    connect(&viewport, &editor::ViewportModel::fitScaleChanged, this, &ZoomControl::onViewportChanged);
    connect(&status, &editor::EditorStatus::croppingChanged, this, &ZoomControl::onAvailabilityChanged);
    connect(&status, &editor::EditorStatus::imageSizeChanged, this, &ZoomControl::onAvailabilityChanged);
    // The signals report only later changes, so the current zoom is read once here.
    onViewportChanged();
    // The first state applies at once; only later changes fade.
    const bool offered = !m_status.cropping() && m_status.imageSize()[0] > 0;
    m_fade->fadeTo(offered, controls::standardEaseOut, 0);
}

ZoomControl::~ZoomControl() = default;

void ZoomControl::buildLayout()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(qRound(controls::points(10)), qRound(controls::points(5)), qRound(controls::points(10)),
                            qRound(controls::points(5)));
    row->setSpacing(qRound(controls::points(6)));
    m_zoomOut = new ZoomButton(QStringLiteral("minus.magnifyingglass"), tr("Zoom Out"), this);
    m_slider = new controls::QuietSlider(this);
    m_slider->setRange(0, 1);
    m_slider->setStep(0);
    m_slider->setAccessibleName(tr("Zoom"));
    m_slider->setFixedWidth(qRound(controls::points(110)));
    m_zoomIn = new ZoomButton(QStringLiteral("plus.magnifyingglass"), tr("Zoom In"), this);
    m_label = new ZoomLabel(this);
    // The casts give the braced list a single element type, which the range-for needs to deduce it
    // from mixed pointer types.
    for (QWidget* part : {static_cast<QWidget*>(m_zoomOut), static_cast<QWidget*>(m_slider),
                          static_cast<QWidget*>(m_zoomIn), static_cast<QWidget*>(m_label)})
        row->addWidget(part, 0, Qt::AlignVCenter);
    connect(m_zoomOut, &QAbstractButton::clicked, this, [this] { step(-1); });
    connect(m_zoomIn, &QAbstractButton::clicked, this, [this] { step(1); });
    connect(m_label, &QAbstractButton::clicked, this, &ZoomControl::onLabelClicked);
    connect(m_slider, &controls::QuietSlider::valueChanged, this, [this](double t) {
        if (!m_syncing)
            m_viewport.setZoomFraction(t);
    });
}

QString ZoomControl::labelText(std::optional<double> zoom)
{
    if (!zoom)
        return tr("Fit");
    // `llround` has no defined result for infinity or NaN, so these get a dash before the
    // conversion.
    if (!std::isfinite(*zoom))
        return QStringLiteral("—");
    // A zoom of 1.414 becomes 141.4 and reads "141%".
    return QStringLiteral("%1%").arg(static_cast<long long>(std::llround(*zoom * 100)));
}

void ZoomControl::step(int steps)
{
    // On the grid of the step, as the slider's own keys: the fraction read back from the canvas's
    // zoom is off it by a rounding, and eight steps in from fit must reach the largest zoom.
    m_viewport.setZoomFraction(core::steppedValue(m_viewport.zoomFraction(), steps, kStep, 0.0, 1.0));
}

void ZoomControl::onViewportChanged()
{
    const auto zoom = m_viewport.zoom();
    m_label->setText(labelText(zoom));
    m_label->setToolTip(zoom ? tr("Fit to window") : tr("Zoom to 100% (clicking the photo zooms to 125%)"));
    // `setValue` can emit `valueChanged` during the call; without the flag the slider's position
    // would be sent back to the viewport as a new zoom request.
    m_syncing = true;
    m_slider->setValue(m_viewport.zoomFraction());
    m_syncing = false;
}

void ZoomControl::onAvailabilityChanged()
{
    const bool offered = !m_status.cropping() && m_status.imageSize()[0] > 0;
    // Going from one sized photo to another leaves `offered` true, so no new fade starts.
    if (offered != m_fade->isShown())
        m_fade->fadeTo(offered, controls::standardEaseOut, kFadeSeconds);
}

void ZoomControl::onLabelClicked()
{
    // Calling an empty `std::function` throws, so without a callback the click does nothing.
    if (!m_animateZoom)
        return;
    // Any explicit zoom, 1.0 included, goes to fit (`nullopt`); only the fitted state goes to 1.0,
    // which is 100 %.
    m_animateZoom(m_viewport.zoom() ? std::nullopt : std::optional<double>(1.0));
}

void ZoomControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The capsule leaves the corners of the widget's rectangle unpainted, which is why the
    // constructor asks for a translucent background.
    controls::paintCardBackground(painter, controls::CardShape::capsule(QRectF(rect())), this);
}

} // namespace editor_views
