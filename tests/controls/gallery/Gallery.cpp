#include "Gallery.h"

#include "controls/AppearanceStyle.h"
#include "controls/CardBackground.h"
#include "controls/Effects.h"
#include "controls/FlatPopover.h"
#include "controls/MaskGlyph.h"
#include "controls/NoticePill.h"
#include "controls/Points.h"
#include "controls/QuietSlider.h"
#include "controls/StatusViews.h"
#include "controls/Symbols.h"

#include "library/Notice.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QThread>
#include <QVBoxLayout>

#include <functional>

namespace gallery {
namespace {

using namespace controls;

/// A cell that paints with a function: for the painter helpers (cards, glyphs, tints, effects).
class PaintedCell : public QWidget {
public:
    PaintedCell(QSize size, std::function<void(QPainter&, const QWidget&)> paint, QWidget* parent = nullptr)
        : QWidget(parent), m_paint(std::move(paint))
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_paint(painter, *this);
    }

private:
    std::function<void(QPainter&, const QWidget&)> m_paint;
};

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(11);
    label->setFont(font);
    return label;
}

QuietSlider* slider(double value, std::optional<double> neutral, bool enabled)
{
    auto* s = new QuietSlider;
    s->setRange(-100, 100);
    s->setValue(value);
    s->setNeutral(neutral);
    s->setEnabled(enabled);
    s->setFixedWidth(160);
    return s;
}

void addRow(QGridLayout* grid, const QString& name, QWidget* widget)
{
    const int row = grid->rowCount();
    grid->addWidget(caption(name), row, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(widget, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
}

QWidget* symbolsStrip()
{
    struct Tinted {
        const char* symbol;
        const DynamicColor* tint;
    };
    static const Tinted symbols[] = {{"heart.fill", &heartTint()}, {"bolt.fill", &iconAccent()},
                                     {"crop", &cropTint()},        {"doc.on.doc", &copyTint()},
                                     {"checkmark", &accent()},     {"circle.lefthalf.filled", &quietIcon()},
                                     {"exclamationmark.triangle", &quietIcon()}};
    return new PaintedCell(QSize(7 * 28, 24), [](QPainter& painter, const QWidget& cell) {
        double x = 2;
        for (const auto& s : symbols) {
            paintSymbol(painter, QString::fromLatin1(s.symbol), QRectF(x, 2, 20, 20), s.tint->resolve(&cell));
            x += 28;
        }
    });
}

QWidget* maskAndTintCells()
{
    return new PaintedCell(QSize(240, 40), [](QPainter& painter, const QWidget& cell) {
        const QPainterPath filled = maskIconPath(QRectF(4, 6, 50, 28));
        painter.fillPath(filled, maskTint().resolve(&cell));
        QPen pen(quietIcon().resolve(&cell), 1.5);
        painter.strokePath(maskIconPath(QRectF(70, 6, 50, 28)), pen);
        // A burst ring at mid-run beside its icon at rest.
        const QPointF centre(190, 20);
        paintSymbol(painter, QStringLiteral("heart.fill"), QRectF(180, 10, 20, 20), heartTint().resolve(&cell));
        painter.save();
        Burst{0.5}.apply(painter, centre);
        paintSymbol(painter, QStringLiteral("heart"), QRectF(180, 10, 20, 20), heartTint().resolve(&cell));
        painter.restore();
    });
}

QWidget* cardsCell()
{
    return new PaintedCell(QSize(260, 44), [](QPainter& painter, const QWidget& cell) {
        paintCardBackground(painter, CardShape::roundedRect(QRectF(4, 4, 110, 36), 12), &cell);
        paintCardBackground(painter, CardShape::capsule(QRectF(130, 8, 120, 28)), &cell);
        painter.setPen(cell.palette().color(QPalette::WindowText));
        painter.drawText(QRectF(4, 4, 110, 36), Qt::AlignCenter, QStringLiteral("Card"));
        painter.drawText(QRectF(130, 8, 120, 28), Qt::AlignCenter, QStringLiteral("Capsule"));
    });
}

/// The whole kit in one appearance; the popover opens over it.
class Sheet : public QWidget {
public:
    Sheet(Appearance appearance, library::Notice& notice)
    {
        setPalette(paletteFor(appearance));
        setAutoFillBackground(true);
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(24, 24, 24, 24);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(10);
        grid->setColumnMinimumWidth(1, 280);
        grid->setRowMinimumHeight(0, 0);
        addRow(grid, QStringLiteral("Slider, neutral 0"), slider(40, 0.0, true));
        addRow(grid, QStringLiteral("Slider, below neutral"), slider(-60, 0.0, true));
        addRow(grid, QStringLiteral("Slider, at neutral"), slider(0, 0.0, true));
        addRow(grid, QStringLiteral("Slider, disabled"), slider(30, 0.0, false));
        auto* anchor = new QLabel(QStringLiteral("Popover anchor"));
        anchor->setTextFormat(Qt::PlainText);
        addRow(grid, QStringLiteral("Flat popover"), anchor);
        grid->setRowMinimumHeight(grid->rowCount(), 56); // room for the open popover
        grid->addWidget(new QWidget, grid->rowCount(), 1);
        addRow(grid, QStringLiteral("Spinner 16 / 24"), spinners());
        addRow(grid, QStringLiteral("Cards"), cardsCell());
        addRow(grid, QStringLiteral("Symbols and tints"), symbolsStrip());
        addRow(grid, QStringLiteral("Mask glyph, burst"), maskAndTintCells());
        auto* pill = new NoticePill(notice);
        pill->setFixedSize(300, 64);
        addRow(grid, QStringLiteral("Notice pill"), pill);
        m_anchor = anchor;
        m_popover = new FlatPopover(this);
        auto* content = new QLabel(QStringLiteral("Popover content\nwith two lines"));
        content->setTextFormat(Qt::PlainText);
        content->setContentsMargins(12, 8, 12, 8);
        m_popover->setContent(content);
    }

    void openPopover() { m_popover->showAt(m_anchor); }

private:
    static QWidget* spinners()
    {
        auto* box = new QWidget;
        auto* layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new FlatSpinner(16));
        layout->addWidget(new FlatSpinner(24));
        layout->addStretch();
        return box;
    }

    QWidget* m_anchor;
    FlatPopover* m_popover;
};

} // namespace

QStringList renderGallery(const QString& folder)
{
    applyAppearance(AppearanceMode::light);
    QDir().mkpath(folder);
    QStringList written;
    for (auto [appearance, name] : {std::pair{Appearance::light, "controls-light"}, std::pair{Appearance::dark, "controls-dark"}}) {
        library::Notice notice;
        Sheet sheet(appearance, notice);
        sheet.resize(sheet.sizeHint());
        sheet.show();
        notice.show(QStringLiteral("Adjustments copied"));
        sheet.openPopover();
        // The real clock runs the fades in; let them finish before the picture is taken.
        for (int i = 0; i < 40; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            platform::mainQueue().drain();
            QThread::msleep(10);
        }
        const QString file = QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        if (sheet.grab().save(file))
            written << file;
    }
    return written;
}

} // namespace gallery
