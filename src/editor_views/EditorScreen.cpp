/*
 * Assembles the editor screen and keeps its floating parts placed. A horizontal layout splits the
 * canvas column from the inspector column; inside the canvas column, `layoutColumn` positions the
 * overlays by hand whenever an event filter sees the column resize. The canvas learns of the
 * header band and the photo bar as insets, first sent when the column is first shown and later as
 * they change. `m_barShown` holds the photo bar's target state, while `m_barLift` holds the
 * animated height that the zoom control and the status captions follow.
 */
#include "editor_views/EditorScreen.h"

#include "canvas/Canvas.h"
#include "canvas/CanvasView.h"
#include "controls/AnimatedValue.h"
#include "controls/EaseCurve.h"
#include "controls/FocusRing.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/PopoverPresenter.h"
#include "controls/ReduceMotion.h"
#include "editor/EditorModel.h"
#include "editor_views/CropBar.h"
#include "editor_views/EditorTools.h"
#include "editor_views/HeaderFade.h"
#include "editor_views/LeadingTools.h"
#include "editor_views/MaskOverlayView.h"
#include "editor_views/ShotInfoView.h"
#include "editor_views/StatusOverlay.h"
#include "editor_views/WhiteBalanceLoupe.h"
#include "editor_views/ZoomControl.h"
#include "library/LibrarySlice.h"
#include "library/LibraryStore.h"

#include <QEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace editor_views {

namespace {

/// The inspector column's card: `cardFill` with the divider along its leading edge, which it
/// draws itself so that the divider takes no clicks.
class InspectorColumn final : public QWidget {
public:
    explicit InspectorColumn(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("inspectorColumn")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), controls::cardFill().resolve(this));
        painter.fillRect(QRectF(0, 0, controls::points(EditorScreen::kSeparatorWidth), height()),
                         controls::separator().resolve(this));
    }
};

/// The header band over the canvas: a `cardFill` backdrop with a hairline below, so the header
/// reads as one frame with the inspector column. It fades with the header while zoomed, and the
/// photo then reaches the top.
class HeaderBackdrop final : public QWidget {
public:
    explicit HeaderBackdrop(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("shotLineBand"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), controls::cardFill().resolve(this));
        const double line = controls::points(0.5);
        painter.fillRect(QRectF(0, height() - line, width(), line), controls::separator().resolve(this));
    }
};

// With reduced motion the lift jumps to its target, and `onPhotoBarChanged` turns off the canvas's
// own animation by the same setting.
controls::Motion barMotion()
{
    if (controls::reduceMotion())
        return controls::Motion::immediate();
    return controls::Motion::curve(controls::easeOut.curve, controls::easeOut.durationSeconds);
}

} // namespace

EditorScreen::EditorScreen(editor::EditorModel& editor, library::LibraryStore& library,
                           std::shared_ptr<canvas::Canvas> canvas, EditorActions actions,
                           PhotoBar::ThumbnailMaker thumbnails, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_library(library)
    , m_canvas(std::move(canvas))
    , m_barShown(library.filmstripShown().value())
{
    setObjectName(QStringLiteral("editorScreen"));
    // Starts at its resting value, so a bar that is already shown does not slide in on opening. It
    // is made before `buildLayout`, which reads it, but its callback uses `m_status` and `m_zoom`,
    // so it must not be animated until those exist.
    m_barLift = std::make_unique<controls::AnimatedValue>(m_barShown ? PhotoBar::kBarHeight : 0.0, [this] {
        m_status->setBottomInset(m_barLift->value());
        layoutZoomControl();
    });
    buildLayout(actions, std::move(thumbnails));
    connect(&library.filmstripShown(), &library::LibrarySliceSignals::valueChanged, this,
            &EditorScreen::onPhotoBarChanged);
    connect(&editor, &editor::EditorModel::photoChanged, this, [this] { m_photoBar->setCurrent(m_editor.photo()); });
    // The signal covers later changes only; a photo that is already open is set here.
    m_photoBar->setCurrent(editor.photo());
}

// The callback reaches back into this screen, so it is removed before the members are torn down.
EditorScreen::~EditorScreen() { m_barLift->setOnChange({}); }

void EditorScreen::buildLayout(EditorActions actions, PhotoBar::ThumbnailMaker thumbnails)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_column = new QWidget(this);
    m_column->setObjectName(QStringLiteral("canvasColumn"));
    // The column's children have no layout of their own; its resize and show events, seen in
    // `eventFilter`, drive their placement.
    m_column->installEventFilter(this);
    row->addWidget(m_column, 1);

    m_canvasView = new canvas::CanvasView(m_canvas, m_column);
    // The editor's home for the keys: they move the photo it shows, which is its focus.
    m_canvasView->setProperty(controls::kOwnFocusLookProperty, true);
    m_canvasView->attach(&m_editor);
    m_loupe = new WhiteBalanceLoupe;
    m_canvasView->setLoupe(m_loupe);
    m_canvasView->setMaskOverlay(new MaskOverlayView(m_editor, m_canvas));
    m_shotLineBand = new HeaderBackdrop(m_column);
    m_shotLine = new ShotInfoView(m_editor, m_library, {}, m_shotLineBand);
    // `actions` is passed on unmoved here because `buildInspectorColumn` still needs it; the move
    // has to stay the last use.
    m_leading = new LeadingTools(m_editor, m_library, actions, m_column);
    m_status = new StatusOverlay(m_editor.status(), m_column);
    // The lift's callback reports changes only, so the starting inset is set by hand.
    m_status->setBottomInset(m_barLift->value());
    // The callback holds the canvas weakly: it does not prolong the canvas's life, and does
    // nothing once the canvas is gone.
    m_zoom = new ZoomControl(m_editor.viewport(), m_editor.status(),
                             [canvas = std::weak_ptr<canvas::Canvas>(m_canvas)](std::optional<double> scale) {
                                 if (const auto live = canvas.lock())
                                     live->animateZoom(scale, std::nullopt);
                             },
                             m_column);
    m_photoBar = new PhotoBar(m_library, m_barShown, std::move(thumbnails), m_column);
    // Made after the canvas's other overlays, none of which takes Tab in crop mode: the bar's
    // controls are the first stops after the canvas.
    m_cropBar = new CropBar(m_editor, m_column);
    m_fade = new HeaderFade(m_editor.viewport(), {m_leading, m_shotLineBand}, this);

    buildInspectorColumn(std::move(actions));
    row->addWidget(m_inspectorColumn);
}

void EditorScreen::buildInspectorColumn(EditorActions actions)
{
    m_inspectorColumn = new InspectorColumn(this);
    m_inspectorColumn->setFixedWidth(qRound(controls::points(kInspectorWidth)));
    auto* column = new QVBoxLayout(m_inspectorColumn);
    // Equal margins on opposite sides centre the tools row, across the column's width and within
    // the header band. The band still has its default height of 40 points when this runs from the
    // constructor.
    const int side = qRound(controls::points((kInspectorWidth - EditorTools::kWidth) / 2));
    const int above = qRound(controls::points((m_headerBand - EditorTools::kHeight) / 2));
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(side, above, side, above);
    m_tools = new EditorTools(m_editor, m_library, std::move(actions), m_inspectorColumn);
    header->addWidget(m_tools);
    column->addLayout(header);
    // The header row is item 0 and this stretch is item 1, the place that `setInspector` fills and
    // empties. Anything inserted before it would break those fixed indexes.
    column->addStretch(1);
}

void EditorScreen::setInspector(QWidget* inspector)
{
    auto* column = static_cast<QVBoxLayout*>(m_inspectorColumn->layout());
    // The pointer is a `QPointer`, so an inspector already deleted elsewhere reads as null here
    // and is not deleted twice.
    if (m_inspector) {
        column->removeWidget(m_inspector);
        delete m_inspector;
    }
    // The stretch holds the place while there is no inspector.
    if (QLayoutItem* stretch = column->itemAt(1); stretch && stretch->spacerItem())
        delete column->takeAt(1);
    m_inspector = inspector;
    if (inspector) {
        inspector->setParent(m_inspectorColumn);
        // The stretch factor of 1 gives the inspector the height left below the tools row.
        column->insertWidget(1, inspector, 1);
        inspector->show();
    } else {
        column->addStretch(1);
    }
}

void EditorScreen::setHeaderBand(double points)
{
    if (points == m_headerBand)
        return;
    m_headerBand = points;
    layoutColumn();
    // Before the first show the height is only stored, and `onFirstShow` sends it. Afterwards
    // `m_sentTop` keeps the same inset from being sent twice.
    if (m_shown && m_sentTop != points) {
        m_sentTop = points;
        m_canvas->setInsets(points, 0);
    }
}

bool EditorScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_column) {
        if (event->type() == QEvent::Resize)
            layoutColumn();
        else if (event->type() == QEvent::Show && !m_shown)
            onFirstShow();
    }
    // The column's events are only observed: the base filter does not consume them, so the column
    // still handles them itself.
    return QWidget::eventFilter(watched, event);
}

void EditorScreen::onFirstShow()
{
    // Set first, so that this runs once: `eventFilter` checks it on each later show. The column is
    // then laid out before the canvas gets its insets, and `m_sentTop` records the top one for
    // `setHeaderBand`.
    m_shown = true;
    layoutColumn();
    m_sentTop = m_headerBand;
    m_canvas->setInsets(m_headerBand, 0);
    m_canvas->setToolInset(photoBarInset(), false);
}

// The end value for the current state, not the height reached so far; during a slide that is
// `m_barLift->value()`.
double EditorScreen::photoBarInset() const { return m_barShown ? PhotoBar::kBarHeight : 0.0; }

void EditorScreen::onPhotoBarChanged()
{
    const bool shown = m_library.filmstripShown().value();
    // A signal that repeats the current state must not restart the slide.
    if (shown == m_barShown)
        return;
    // Updated before the calls below, because `photoBarInset` reads it. Hiding the bar thus
    // animates the lift from 78 down to 0 and sends the canvas a bottom inset of 0.
    m_barShown = shown;
    m_photoBar->setShown(shown);
    m_barLift->animateTo(photoBarInset(), barMotion());
    m_canvas->setToolInset(photoBarInset(), !controls::reduceMotion());
}

QWidget* EditorScreen::infoAnchor()
{
    QWidget& button = m_leading->infoButton();
    // With the whole column hidden, the button being invisible says nothing about the zoom fade,
    // so the button itself is returned.
    if (button.isVisible() || !m_column->isVisible())
        return &button;
    // Zoomed in, the header is out of the way, yet Ctrl+I still shows the information: under
    // the place the button comes back to.
    if (!m_infoPlace) {
        m_infoPlace = new QWidget(m_column);
        m_infoPlace->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Placed anew on each call, since the column may have been laid out again since the last one.
    // A hidden button keeps its geometry, so it can still be mapped.
    m_infoPlace->setGeometry(QRect(button.mapTo(m_column, QPoint(0, 0)), button.size()));
    m_infoPlace->show();
    return m_infoPlace;
}

void EditorScreen::layoutColumn()
{
    const QRect area = m_column->rect();
    // Geometry is in widget pixels and needs the conversion; the `setTopInset` calls and
    // `m_cropBar->place` take the band in points, unconverted.
    const int band = qRound(controls::points(m_headerBand));
    m_canvasView->setGeometry(area);
    m_loupe->setTopInset(m_headerBand);
    m_shotLineBand->setGeometry(0, 0, area.width(), band);
    // The shot line is a child of the band, so it fills the band's own rectangle, which must be
    // set first.
    m_shotLine->setGeometry(m_shotLineBand->rect());
    m_shotLine->setVisible(area.width() >= controls::points(kShotLineMinimum));
    const QSize leading = m_leading->sizeHint();
    // Centred in the band: with a band of 40 and tools 28 high, they start at y = 6.
    m_leading->setGeometry(qRound(controls::points(kLeadingMargin)), (band - leading.height()) / 2, leading.width(),
                           leading.height());
    m_status->setGeometry(area);
    m_status->setTopInset(m_headerBand);
    const int bar = qRound(controls::points(PhotoBar::fullHeight()));
    // The bar gets its full height at the bottom edge whether it is shown or not; this geometry
    // does not follow the lift.
    m_photoBar->setGeometry(0, area.height() - bar, area.width(), bar);
    m_cropBar->place(area, m_headerBand);
    layoutZoomControl();
}

// Separate from `layoutColumn` because it also runs on each step of the lift, when nothing else
// needs placing. With one pixel per point, a column of 1000 by 700 and a control of 120 by 30, the
// control sits at x = 868 and at y = 658, or at y = 580 with the bar's lift of 78.
void EditorScreen::layoutZoomControl()
{
    const QSize size = m_zoom->sizeHint();
    const double margin = controls::points(kZoomMargin);
    const double lift = controls::points(m_barLift->value());
    m_zoom->setGeometry(qRound(m_column->width() - margin - size.width()),
                        qRound(m_column->height() - margin - lift - size.height()), size.width(), size.height());
}

void EditorScreen::fadeWithHeader(QWidget& widget) { m_fade->add(widget); }

void EditorScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The fade works only while the screen is shown; `hideEvent` switches it off again.
    m_fade->setActive(true);
}

// Leaving the editor while zoomed gives the window its header back.
void EditorScreen::hideEvent(QHideEvent* event)
{
    m_fade->setActive(false);
    // The photo information popover belongs to the editor and leaves with it.
    if (auto* info = controls::ToolbarPopover::info().popover())
        info->close(false);
    QWidget::hideEvent(event);
}

void EditorScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Child widgets paint over this, so it shows only where they leave the screen uncovered.
    painter.fillRect(rect(), controls::canvasBackground().resolve(this));
}

} // namespace editor_views
