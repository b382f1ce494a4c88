/*
 * Lays out a slider between two clickable symbols and ties its value to the store's thumbnail
 * size. Slider changes go to the store, and the store's changed signal sets the slider. A click on
 * a symbol glides the slider to that end of the range, so its values take the same path to the
 * store as dragging.
 */
#include "browser/ThumbnailSizeTool.h"

#include "controls/Palette.h"
#include "controls/PlainText.h"
#include "controls/QuietSlider.h"
#include "controls/Symbols.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>

#include <functional>

namespace browser {

namespace {

/// The photo symbol at one end of the slider; a click on it glides the slider to that end,
/// the size it pictures.
class PhotoSymbol final : public QWidget {
public:
    PhotoSymbol(double points, std::function<void()> clicked, QWidget* parent)
        : QWidget(parent), m_points(points), m_clicked(std::move(clicked))
    {
        // The width leaves one point free on both sides: a 10 point symbol gets a 12 × 22 widget
        // and is drawn at (1, 6).
        setFixedSize(int(points) + 2, 22);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box((width() - m_points) / 2, (height() - m_points) / 2, m_points, m_points);
        controls::paintSymbol(painter, QStringLiteral("photo"), box, controls::secondaryLabelColor().resolve(this));
    }
    // Accepting the left press is what brings the matching release here; presses of other buttons
    // pass on to the parent.
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(event->button() == Qt::LeftButton); }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // A release outside the symbol does nothing, so a press can be abandoned by dragging away.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_clicked();
    }

private:
    double m_points;
    std::function<void()> m_clicked;
};

} // namespace

ThumbnailSizeTool::ThumbnailSizeTool(library::LibraryStore& store, QWidget* parent) : QWidget(parent), m_store(store)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_slider = new controls::QuietSlider(this);
    row->addWidget(new PhotoSymbol(10, [this] { m_slider->glideToValue(kMinimum); }, this), 0, Qt::AlignVCenter);
    m_slider->setFixedWidth(110);
    m_slider->setRange(kMinimum, kMaximum);
    m_slider->setStep(0);
    // Set before valueChanged is connected, so the starting value is not sent back to the store.
    m_slider->setValue(store.thumbSize());
    m_slider->setAccessibleName(QStringLiteral("Thumbnail size"));
    row->addWidget(m_slider, 0, Qt::AlignVCenter);
    row->addWidget(new PhotoSymbol(16, [this] { m_slider->glideToValue(kMaximum); }, this), 0, Qt::AlignVCenter);
    controls::setPlainToolTip(*this, QStringLiteral("Thumbnail size"));
    connect(m_slider, &controls::QuietSlider::valueChanged, this, [this](double value) {
        // Stops the echo when the slider was set from the store and reports that same value.
        if (value != m_store.thumbSize())
            m_store.setThumbSize(value);
    });
    connect(&m_store, &library::LibraryStore::changed, this, [this] { m_slider->setValue(m_store.thumbSize()); });
}

} // namespace browser
