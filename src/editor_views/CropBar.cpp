/*
 * Runs crop mode's toolbar: it turns clicks and slider moves into calls on the session's overlay
 * model, and refreshes its controls from the editor's signals. Entering crop mode replaces the
 * overlay, offers the controls to the keyboard and fades the bar in; leaving closes the menu,
 * takes the keys back and fades it out. The row is laid out by hand from one list of items, which
 * also gives the bar its size.
 */
#include "editor_views/CropBar.h"

#include "controls/CardBackground.h"
#include "controls/EaseCurve.h"
#include "controls/ExportButton.h"
#include "controls/FlatButton.h"
#include "controls/FocusReturn.h"
#include "controls/Points.h"
#include "controls/PopoverPresenter.h"
#include "controls/QuietSlider.h"
#include "controls/ReduceMotion.h"
#include "editor/CropOverlay.h"
#include "editor/EditorModel.h"
#include "editor_views/CropBarParts.h"
#include "editor_views/EditorActions.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace editor_views {

namespace {

/// The Done button's glow reaches this far past its capsule on every side.
constexpr double kDoneGlowPoints = 8;
constexpr double kOrientationSide = 26;

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QString aspectLabel(editor::CropState::Aspect aspect)
{
    const std::string_view raw = editor::CropState::rawValue(aspect);
    return QString::fromUtf8(raw.data(), qsizetype(raw.size()));
}

} // namespace

CropBar::CropBar(editor::EditorModel& editor, QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_overlay(std::make_unique<editor::CropOverlay>(editor))
{
    setObjectName(QStringLiteral("cropBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    buildLayout();
    connectModels();
    // The fade must exist before onCroppingChanged runs, which asks it whether the bar is shown.
    m_fade = std::make_unique<OpacityFade>(*this, 0.0);
    hide();
    // Crop mode may already be on when the bar is made, and then no change signal would announce
    // it.
    if (m_editor.status().cropping())
        onCroppingChanged();
}

CropBar::~CropBar()
{
    // The popover can still send events, such as its hide, while the bar is torn down, and the
    // filter would answer them through the overlay.
    if (m_aspectPopover)
        m_aspectPopover->popover().removeEventFilter(this);
}

void CropBar::buildLayout()
{
    m_aspect = new AspectButton(this);
    m_aspect->setToolTip(tr(editor::CropOverlay::kAspectTooltip));
    m_aspect->installEventFilter(this);
    m_orientation = new controls::ToolbarQuietButton({}, QStringLiteral("rectangle"), this);
    const int side = qRound(controls::points(kOrientationSide));
    m_orientation->setFixedSize(side, side);
    m_slider = new controls::QuietSlider(this);
    m_slider->setRange(-45, 45);
    m_slider->setStep(0);
    m_slider->setNeutral(0.0);
    m_slider->setFixedWidth(qRound(controls::points(kSliderWidth)));
    m_slider->setAccessibleName(tr("Straighten"));
    m_slider->setToolTip(tr(editor::CropOverlay::kStraightenTooltip));
    m_value = new StraightenValue(this);
    m_value->setToolTip(tr(editor::CropOverlay::kStraightenTooltip));
    m_reset = new controls::FlatButton(tr("Reset"), false, 12, this);
    m_cancel = new controls::FlatButton(tr("Cancel"), false, 12, this);
    m_done = new controls::ExportButton(tr("Done"), {}, this);
    m_done->setToolTip(withShortcut(tr("Keep the crop"), QKeySequence(Qt::Key_Enter)));
    // The policies are recorded before offerKeys(false) overwrites them with NoFocus; otherwise
    // there would be nothing to restore when crop mode starts.
    for (QWidget* stop : keyStops())
        m_stopPolicies.emplace_back(stop, stop->focusPolicy());
    offerKeys(false);
    // Left to right, as layoutItems places them. The Done button alone declares an overhang, so
    // its glow does not widen the gaps.
    m_items = {{m_aspect},
               {m_orientation},
               {new BarDivider(kDividerHeight, this)},
               {new SymbolMark(QStringLiteral("level"), 16, this)},
               {m_slider},
               {m_value},
               {new BarDivider(kDividerHeight, this)},
               {m_reset},
               {m_cancel},
               {m_done, kDoneGlowPoints}};
}

void CropBar::connectModels()
{
    connect(&m_editor.status(), &editor::EditorStatus::croppingChanged, this, &CropBar::onCroppingChanged);
    connect(m_overlay.get(), &editor::CropOverlay::choosingRatioChanged, this, &CropBar::onChoosingRatioChanged);
    connect(&m_editor.adjust(), &editor::AdjustmentsModel::valueChanged, this, &CropBar::onEditChanged);
    connect(&m_editor.crop(), &editor::CropState::aspectChanged, this, &CropBar::onAspectChanged);
    connect(&m_editor.crop(), &editor::CropState::portraitChanged, this, &CropBar::onPortraitChanged);
    // These lambdas look up the overlay when they run, so they reach the current session's one and
    // need no new connection in startSession.
    connect(m_aspect, &QAbstractButton::clicked, this, [this] { m_overlay->toggleAspectMenu(); });
    connect(m_orientation, &QAbstractButton::clicked, this, [this] { m_overlay->toggleOrientation(); });
    connect(m_slider, &controls::QuietSlider::valueChanged, this, &CropBar::onSliderMoved);
    connect(m_slider, &controls::QuietSlider::editingChanged, this, &CropBar::onSliderEditing);
    m_value->onDoubleClick = [this] { m_overlay->setStraighten(0); };
    connect(m_reset, &QAbstractButton::clicked, this, [this] { m_overlay->reset(); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { m_overlay->cancel(); });
    connect(m_done, &QAbstractButton::clicked, this, [this] { m_overlay->done(); });
    // The signals report later changes; these calls fill the controls with the present state.
    onEditChanged();
    onAspectChanged();
    onPortraitChanged();
}

// A fresh session model: the menu closed and no slider gesture, whatever the last session left.
void CropBar::startSession()
{
    // Destroying the old overlay drops its connection, so the new one is connected again. The
    // refreshes that follow read their texts and the Reset state from the new overlay.
    m_overlay = std::make_unique<editor::CropOverlay>(m_editor);
    connect(m_overlay.get(), &editor::CropOverlay::choosingRatioChanged, this, &CropBar::onChoosingRatioChanged);
    onEditChanged();
    onAspectChanged();
    onPortraitChanged();
}

std::vector<QWidget*> CropBar::keyStops() const
{
    return {m_aspect, m_orientation, m_slider, m_reset, m_cancel, m_done};
}

void CropBar::offerKeys(bool offered)
{
    // Offering restores each control's own policy instead of one common value, so the controls
    // keep their differences in how they take focus.
    for (const auto& [stop, policy] : m_stopPolicies)
        stop->setFocusPolicy(offered ? policy : Qt::NoFocus);
    if (offered)
        return;
    // Keys left on a control that fades out would still click it, out of crop mode.
    QWidget* focus = window()->focusWidget();
    if (focus && isAncestorOf(focus))
        controls::giveKeysTo(*window(), nullptr);
}

void CropBar::onCroppingChanged()
{
    // The session is replaced before the controls are offered, so no key or click reaches the old
    // overlay. On the way out the popover closes first, and its hide event ends the choosing
    // through eventFilter.
    const bool cropping = m_editor.status().cropping();
    if (cropping)
        startSession();
    else if (m_aspectPopover)
        m_aspectPopover->setPresented(false);
    offerKeys(cropping);
    // The bar stays visible while it fades out; this lets the mouse reach what lies beneath it
    // meanwhile.
    setAttribute(Qt::WA_TransparentForMouseEvents, !cropping);
    // The fade already stands at, or is heading for, the wanted state, so it is not started again.
    if (cropping == m_fade->isShown())
        return;
    if (cropping)
        raise();
    // With reduced motion the fade still runs, but takes 0.12 seconds on the standard curve.
    const bool reduced = controls::reduceMotion();
    m_fade->fadeTo(cropping, reduced ? controls::standardEaseOut : controls::easeOut.curve,
                   reduced ? 0.12 : controls::easeOut.durationSeconds);
}

void CropBar::onEditChanged()
{
    // If setting the value makes the slider emit valueChanged, the flag stops onSliderMoved from
    // sending a value that came from the edit back as a new straighten.
    m_syncingSlider = true;
    m_slider->setValue(m_editor.adjust().value().straighten);
    m_syncingSlider = false;
    m_value->setText(fromUtf8(m_overlay->straightenText()));
    m_reset->setEnabled(m_overlay->resetEnabled());
}

void CropBar::onAspectChanged()
{
    const editor::CropState::Aspect aspect = m_editor.crop().aspect();
    m_aspect->setText(aspectLabel(aspect));
    m_aspect->updateGeometry();
    // The menu pointer clears itself when the menu is deleted, so a closed popover may leave
    // nothing to update here.
    if (m_menu)
        m_menu->setChosen(aspect);
    // A longer or shorter label changes the row's width, so the bar is centred again in the area
    // it was last given. Before the first place call there is no area and nothing to do.
    if (m_area)
        place(*m_area, m_topInset);
}

void CropBar::onPortraitChanged()
{
    m_orientation->setSymbol(fromUtf8(m_overlay->orientationSymbol()));
    m_orientation->setToolTip(fromUtf8(m_overlay->orientationTooltip()));
}

void CropBar::onChoosingRatioChanged()
{
    const bool choosing = m_overlay->choosingRatio();
    if (!m_aspectPopover) {
        // Closing a popover that was never made needs no work, so the presenter is created at the
        // first opening.
        if (!choosing)
            return;
        m_aspectPopover = new controls::PopoverPresenter(*m_aspect, controls::PopoverEdge::below,
                                                         [this] { return makeAspectMenu(); });
        // Watching the popover itself is how eventFilter learns that it closed without being asked
        // by the overlay.
        m_aspectPopover->popover().installEventFilter(this);
    }
    m_aspectPopover->setPresented(choosing, m_aspectRelease);
}

AspectMenu* CropBar::aspectMenu() const { return m_menu; }

controls::PopoverPresenter* CropBar::aspectPopover() const { return m_aspectPopover; }

QWidget* CropBar::makeAspectMenu()
{
    auto* menu = new AspectMenu(m_editor.crop().aspect(), [this](editor::CropState::Aspect aspect) {
        // A choice that arrives after crop mode has ended must not change the crop.
        if (m_editor.status().cropping())
            m_overlay->chooseAspect(aspect);
    });
    m_menu = menu;
    return menu;
}

void CropBar::onSliderMoved(double angle)
{
    // Drops the bar's own updates from onEditChanged, and moves that arrive out of crop mode.
    if (m_syncingSlider || !m_editor.status().cropping())
        return;
    m_overlay->setStraighten(angle);
}

// The end of a gesture always clears the drag flags, even when crop mode ended during it.
void CropBar::onSliderEditing(bool editing)
{
    if (!editing)
        m_overlay->endStraighten();
    else if (m_editor.status().cropping())
        m_overlay->beginStraighten();
}

// Watches two objects: the aspect button, to remember the release it is about to handle, and the
// popover, to notice its hiding. The filter runs before the button does, so the click raised by
// that release finds the pointer set; the button's next event of another type clears it.
bool CropBar::eventFilter(QObject* watched, QEvent* event)
{
    // The click that a release makes must tell the popover which release it was, so that the
    // release of the press that just closed the menu does not open it again.
    if (watched == m_aspect)
        m_aspectRelease = event->type() == QEvent::MouseButtonRelease ? static_cast<QMouseEvent*>(event) : nullptr;
    // The popover also closes on its own (a press outside it, Escape): the choosing ends with it.
    if (m_aspectPopover && watched == &m_aspectPopover->popover() && event->type() == QEvent::Hide &&
        !m_aspectPopover->isPresented())
        m_overlay->setChoosingRatio(false);
    // The base result is returned in both cases, so the events are observed here and not
    // swallowed.
    return QWidget::eventFilter(watched, event);
}

// Gives the size the user sees, leaving out the glow. The hint is limited by the widget's maximum
// and minimum, with the minimum winning, so a fixed size overrides the hint. At one pixel per
// point, a Done widget 80 wide with an 8 pt overhang counts as 80 - 16 = 64.
QSizeF CropBar::visibleSize(const Item& item) const
{
    const QSize hint = item.widget->sizeHint().expandedTo(item.widget->minimumSize());
    const QSize size = item.widget->maximumSize().boundedTo(hint).expandedTo(item.widget->minimumSize());
    const double overhang = 2 * controls::points(item.overhangPoints);
    return {size.width() - overhang, size.height() - overhang};
}

QSize CropBar::sizeHint() const
{
    // Ten items have nine gaps, so padding and spacing alone take 2 * 14 + 9 * 12 = 136 points.
    double width = 2 * controls::points(kSidePadding) + controls::points(kSpacing) * double(m_items.size() - 1);
    double height = 0;
    for (const Item& item : m_items) {
        const QSizeF visible = visibleSize(item);
        width += visible.width();
        height = std::max(height, visible.height());
    }
    // Rounded up, so that fractions of a pixel do not cut into the padding.
    return {qCeil(width), qCeil(height + 2 * controls::points(kVerticalPadding))};
}

void CropBar::place(const QRect& area, double topInsetPoints)
{
    // Kept so that onAspectChanged can place the bar again without its parent.
    m_area = area;
    m_topInset = topInsetPoints;
    const QSize size = sizeHint();
    // A bar 500 wide in an area 600 wide starts 50 from the left. If the bar is wider than the
    // area, the offset stops at 0 and the excess runs out at the right.
    const int x = area.left() + std::max(0, (area.width() - size.width()) / 2);
    const int y = area.top() + qRound(controls::points(topInsetPoints + kGapBelowHeader));
    setGeometry(x, y, size.width(), size.height());
    // Setting a geometry of the same size sends no resize event, yet the items' own widths may
    // have changed, so they are laid out here too.
    layoutItems();
}

void CropBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutItems();
}

void CropBar::layoutItems()
{
    // Here x follows the left edge of each visible shape, not of its widget. The overhang is added
    // back on every side, so the Done widget begins 8 pt before x and its glow lies in the 12 pt
    // gap, while x advances by the visible width alone.
    double x = controls::points(kSidePadding);
    for (const Item& item : m_items) {
        const QSizeF visible = visibleSize(item);
        const double overhang = controls::points(item.overhangPoints);
        const QSizeF whole(visible.width() + 2 * overhang, visible.height() + 2 * overhang);
        item.widget->setGeometry(qRound(x - overhang), qRound((height() - whole.height()) / 2), qRound(whole.width()),
                                 qRound(whole.height()));
        x += visible.width() + controls::points(kSpacing);
    }
}

void CropBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The capsule fills the whole widget; the translucent background set in buildLayout's caller
    // leaves the corners outside it clear.
    controls::paintCardBackground(painter, controls::CardShape::capsule(QRectF(rect())), this);
}

} // namespace editor_views
