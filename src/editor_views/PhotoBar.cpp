/*
 * Shows a strip of photos that slides in and out at the bottom of its parent, with a tab on top of
 * it. A click on the tab only flips the library's flag; the bar moves when setShown() is called,
 * which animates m_offset, and the offset's changes run layoutParts() to place the tab, the
 * strip's card and the click mask. mount() and unmount() make and delete the Filmstrip separately
 * from the slide, so the rest of the class has to cope with m_strip being null.
 */
#include "editor_views/PhotoBar.h"

#include "controls/CardBackground.h"
#include "controls/EaseCurve.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/Symbols.h"
#include "controls/TouchButton.h"
#include "editor_views/EditorActions.h"
#include "editor_views/Filmstrip.h"
#include "library/LibraryStore.h"
#include "platform/MainQueue.h"

#include <QPainter>
#include <QPointer>
#include <QRegion>

namespace editor_views {

namespace {

/// The tab: a chevron on a card whose lower corners hide under the strip.
class PhotoBarTab final : public controls::TouchButton {
public:
    explicit PhotoBarTab(QWidget* parent)
        : controls::TouchButton({}, QStringLiteral("chevron.compact.down"), parent)
    {
        // A click on the tab leaves the keyboard focus where it was.
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(qRound(controls::points(PhotoBar::kTabWidth)), qRound(controls::points(PhotoBar::kTabHeight)));
    }

protected:
    bool usesTouch() const override { return false; }
    // The chevron is wide and flat: it gets the label's whole width rather than a square.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        controls::paintCardBackground(painter, controls::CardShape::roundedRect(QRectF(rect()), controls::points(6)),
                                      this);
        // The visible part of the tab is 20 - 6 = 14 pt high; the symbol's box starts 2 pt down
        // and is 11 pt high, so it ends 1 pt above the strip.
        const double labelHeight = controls::points(PhotoBar::kTabHeight - PhotoBar::kOverlap);
        const QRectF label(width() / 2.0 - controls::points(11), controls::points(2), controls::points(22),
                           labelHeight - controls::points(3));
        const QColor colour = controls::secondaryLabelColor().resolve(this);
        controls::paintSymbol(painter, symbol(), label, isDown() ? controls::withOpacity(colour, 0.6) : colour);
    }
};

/// The strip's card: `cardFill` with a hairline along its top edge.
class StripContainer final : public QWidget {
public:
    explicit StripContainer(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("photoBarStrip")); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), controls::cardFill().resolve(this));
        painter.fillRect(QRectF(0, 0, width(), controls::points(0.5)), controls::separator().resolve(this));
    }
};

} // namespace

PhotoBar::PhotoBar(library::LibraryStore& library, bool shown, ThumbnailMaker thumbnails, QWidget* parent)
    : QWidget(parent)
    , m_library(library)
    , m_thumbnails(std::move(thumbnails))
    , m_shown(shown)
    , m_offset(shown ? 0 : kBarHeight, [this] { layoutParts(); })
{
    setObjectName(QStringLiteral("photoBar"));
    m_tab = new PhotoBarTab(this);
    m_container = new StripContainer(this);
    // The card must lie above the tab, as it covers the tab's lowest 6 pt and with them the
    // rounded lower corners.
    m_container->raise();
    connect(m_tab, &QAbstractButton::clicked, this, [this] { m_library.setShowsFilmstrip(!m_library.showsFilmstrip()); });
    mount();
    refreshTab();
}

// The callback captures this, so it is cleared before the members it lays out go.
PhotoBar::~PhotoBar() { m_offset.setOnChange({}); }

void PhotoBar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show event may drop the strip; later ones leave that to the delayed check in
    // setShown().
    if (m_appeared)
        return;
    m_appeared = true;
    if (!m_shown)
        unmount();
}

void PhotoBar::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    refreshTab();
    const auto motion = controls::reduceMotion() ? controls::Motion::immediate()
                                                 : controls::Motion::curve(controls::easeOut.curve, controls::easeOut.durationSeconds);
    if (shown) {
        mount();
        m_offset.animateTo(0, motion);
        return;
    }
    m_offset.animateTo(kBarHeight, motion);
    // The check can run after the bar is gone, hence the QPointer. With reduced motion the bar
    // jumps at once, but the strip still waits for this check.
    platform::mainQueue().after(kUnmountDelay, [self = QPointer<PhotoBar>(this)] {
        if (self && !self->m_library.showsFilmstrip())
            self->unmount();
    });
}

void PhotoBar::setCurrent(const std::optional<core::Photo>& photo)
{
    // Kept even without a strip, so that mount() can hand it to the next one.
    m_current = photo;
    if (m_strip)
        m_strip->setCurrent(photo);
}

void PhotoBar::mount()
{
    // Showing the bar again before the delayed check has run finds the old strip here and keeps
    // it.
    if (m_strip)
        return;
    m_strip = new Filmstrip(m_library, m_thumbnails ? m_thumbnails() : browser::ThumbnailSource::fromLoader(),
                            m_container);
    m_strip->setGeometry(m_container->rect().adjusted(0, 1, 0, 0));
    m_strip->setCurrent(m_current);
    m_strip->show();
}

void PhotoBar::unmount()
{
    delete m_strip;
    // mount() and isMounted() go by this pointer, so it must be null after the delete. A second
    // unmount() then does nothing.
    m_strip = nullptr;
}

void PhotoBar::refreshTab()
{
    m_tab->setSymbol(m_shown ? QStringLiteral("chevron.compact.down") : QStringLiteral("chevron.compact.up"));
    const QKeySequence shortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_F);
    m_tab->setToolTip(withShortcut(m_shown ? tr("Hide Photo Bar") : tr("Show Photo Bar"), shortcut));
}

void PhotoBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}

void PhotoBar::layoutParts()
{
    const double offset = controls::points(m_offset.value());
    const double bar = controls::points(kBarHeight);
    // With a height of 92 pt, offset 0 puts the tab at 0 and the card at 14. Offset 78 puts the
    // tab at 78, its upper 14 pt still in view, and the card at 92, just past the bottom edge.
    const double tabTop = height() - bar - controls::points(kTabHeight - kOverlap) + offset;
    m_tab->move(qRound((width() - m_tab->width()) / 2.0), qRound(tabTop));
    m_container->setGeometry(0, qRound(height() - bar + offset), width(), qRound(bar));
    if (m_strip)
        m_strip->setGeometry(m_container->rect());
    // Only the tab and the strip take clicks; the canvas gets the rest.
    setMask(QRegion(m_tab->geometry()) | QRegion(m_container->geometry()));
}

} // namespace editor_views
