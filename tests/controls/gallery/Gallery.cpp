/*
 * Draws the control kit as sample sheets and saves them as pictures, light and dark, each with and
 * without Reduce Motion. For each picture renderGallery builds a Sheet, whose two grids are filled
 * by small factory functions, shows it, puts some controls into hovered or held states with
 * synthetic events, and opens the notice and the popover. It then runs the event loop and the main
 * queue until the fades are done, and grabs the sheet. Unlike the widget tests, this runs on real
 * time.
 */
#include "Gallery.h"

#include "controls/AnimatedIcons.h"
#include "controls/AppearanceStyle.h"
#include "controls/BoltIcon.h"
#include "controls/CardBackground.h"
#include "controls/ChoiceRows.h"
#include "controls/Effects.h"
#include "controls/ExportButton.h"
#include "controls/FlatButton.h"
#include "controls/FlatPopover.h"
#include "controls/FlatSegmented.h"
#include "controls/MaskGlyph.h"
#include "controls/NeutralToggles.h"
#include "controls/NoticePill.h"
#include "controls/Points.h"
#include "controls/QuietSlider.h"
#include "controls/ReduceMotion.h"
#include "controls/StatusViews.h"
#include "controls/Symbols.h"

#include "library/Notice.h"
#include "platform/MainQueue.h"

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QMouseEvent>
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
    // The function is kept and called at each repaint, long after the factory has returned, so it
    // must not refer to the factory's locals. The fixed size is needed because a bare widget has
    // no size hint for the layout.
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
    // Keeps Qt from guessing that a text is markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    // Set in pixels, so the captions do not depend on the screen's font resolution.
    font.setPixelSize(11);
    label->setFont(font);
    return label;
}

// All sample sliders share the range -100 to 100, so a value of 40 lies 70% of the way along it:
// 140 of 200. An empty neutral makes a slider without a neutral point.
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
    // An empty QGridLayout already counts one row, so the first pair lands in row 1 and row 0
    // stays empty. Each later call takes the row after the last one used.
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
    // Static, so the paint function below can use the table without capturing it and after this
    // function has returned. The tints are pointers to the palette's entries, resolved only when
    // painting.
    static const Tinted symbols[] = {{"heart.fill", &heartTint()}, {"bolt.fill", &iconAccent()},
                                     {"crop", &cropTint()},        {"doc.on.doc", &copyTint()},
                                     {"checkmark", &accent()},     {"circle.lefthalf.filled", &quietIcon()},
                                     {"exclamationmark.triangle", &quietIcon()}};
    // One 28-point slot for each of the seven symbols, 196 points in all. The last glyph spans 170
    // to 190, so another symbol needs a wider cell.
    return new PaintedCell(QSize(7 * 28, 24), [](QPainter& painter, const QWidget& cell) {
        double x = 2;
        for (const auto& s : symbols) {
            // Resolved against the cell at each paint, so the same table serves the light and the
            // dark sheet.
            paintSymbol(painter, QString::fromLatin1(s.symbol), QRectF(x, 2, 20, 20), s.tint->resolve(&cell));
            x += 28;
        }
    });
}

QWidget* maskAndTintCells()
{
    return new PaintedCell(QSize(240, 40), [](QPainter& painter, const QWidget& cell) {
        // The 50 × 28 box keeps the 100 × 56 proportions used in the glyph's tests. The glyph is
        // filled here and stroked further right, so its holes show both ways.
        const QPainterPath filled = maskIconPath(QRectF(4, 6, 50, 28));
        painter.fillPath(filled, maskTint().resolve(&cell));
        QPen pen(quietIcon().resolve(&cell), 1.5);
        painter.strokePath(maskIconPath(QRectF(70, 6, 50, 28)), pen);
        // A burst ring at mid-run beside its icon at rest.
        const QPointF centre(190, 20);
        paintSymbol(painter, QStringLiteral("heart.fill"), QRectF(180, 10, 20, 20), heartTint().resolve(&cell));
        painter.save();
        // At 0.5 the scale is 1.45 and the opacity 0.3, so the 20-point heart outline spreads to
        // 29 points around the centre of the resting heart. The save and restore around it keep
        // the scale and the opacity from reaching later drawing.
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
        // The same rectangle as the card above, so the word is centred on it. It is drawn after
        // the card, or the fill would cover it.
        painter.drawText(QRectF(4, 4, 110, 36), Qt::AlignCenter, QStringLiteral("Card"));
        painter.drawText(QRectF(130, 8, 120, 28), Qt::AlignCenter, QStringLiteral("Capsule"));
    });
}

void hoverOver(QWidget* widget)
{
    // Sent straight to the widget, so the picture does not depend on where the real pointer is.
    // sendEvent handles the event before it returns and does not take ownership, so it can live on
    // the stack.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(widget, &enter);
}

void pressOn(QWidget* widget, QPointF at)
{
    // No release follows, so the widget stays held until the picture is taken.
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(widget, &press);
}

QWidget* row(std::initializer_list<QWidget*> widgets)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    for (QWidget* widget : widgets)
        layout->addWidget(widget, 0, Qt::AlignVCenter);
    // The stretch takes the spare width, so the widgets stay together at the left. The box becomes
    // their parent through its layout and deletes them with it.
    layout->addStretch();
    return box;
}

// Returns its argument so that a sample can be built, put into a state and placed in a row in one
// expression. As a template it keeps the concrete type.
template <typename Button>
Button* hovered(Button* button)
{
    hoverOver(button);
    return button;
}

template <typename Button>
Button* pressed(Button* button)
{
    // The pointer comes first, since a pressed button also has the pointer over it. Nothing
    // releases it, so it stays down for the picture.
    hoverOver(button);
    button->setDown(true);
    return button;
}

// Keeps the concrete type, so that a check box can still be checked after it is disabled.
template <typename Widget>
Widget* disabled(Widget* widget)
{
    widget->setEnabled(false);
    return widget;
}

QGridLayout* column(QBoxLayout* parent)
{
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    // The second grid column is at least 300 wide, the width of the notice pill, so the widgets
    // have the same room in both halves of the sheet.
    grid->setColumnMinimumWidth(1, 300);
    parent->addLayout(grid);
    return grid;
}

QWidget* choiceMenu()
{
    auto* group = new ChoiceGroup;
    group->setFixedWidth(180);
    std::vector<TickChoice*> rows;
    for (const char* title : {"Date taken", "Name", "Date edited"})
        rows.push_back(new TickChoice(QString::fromLatin1(title), [] {}));
    for (auto* r : rows)
        group->addRow(r);
    // The first row shows the tick and the last one the hover, so the menu has both states and a
    // row at rest between them.
    rows[0]->setSelected(true);
    hoverOver(rows[2]);
    return group;
}

QWidget* sidebarRows()
{
    // Passes the address of the palette's entry, so the rows can resolve the tint for their own
    // appearance.
    auto* group = new ChoiceGroup(&selection());
    group->setFixedWidth(180);
    for (const char* title : {"All photos", "Edited"}) {
        auto* r = new TickChoice(QString::fromLatin1(title), [] {});
        group->addRow(r);
        // Asked after addRow, so the count is 1 only for the first row: "All photos" is selected
        // and "Edited" is not.
        if (group->findChildren<TickChoice*>().size() == 1)
            r->setSelected(true);
    }
    return group;
}

/// The whole kit in one appearance, in two columns; the popover opens over it.
class Sheet : public QWidget {
public:
    Sheet(Appearance appearance, library::Notice& notice)
    {
        // Child widgets inherit this palette, and the cells resolve their colours through it. That
        // is how a dark sheet is drawn while the application stays light.
        setPalette(paletteFor(appearance));
        setAutoFillBackground(true);
        auto* columns = new QHBoxLayout(this);
        columns->setContentsMargins(24, 24, 24, 24);
        columns->setSpacing(32);
        // Sets all the pointer members, which have no initial values, so it must have run before
        // pose or openPopover.
        buildInputs(column(columns));
        buildButtonsAndIcons(column(columns), notice);
    }

    void openPopover() { m_popover->showAt(m_anchor); }

    /// States that need events once the sheet is laid out and visible.
    void pose()
    {
        // Called after show, because knobCenter depends on the width the layout gave the slider.
        // The held slider is hovered before it is pressed, as with a real pointer.
        hoverOver(m_hoveredSlider);
        hoverOver(m_heldSlider);
        pressOn(m_heldSlider, m_heldSlider->knobCenter());
        hoverOver(m_hoveredSwitch);
    }

private:
    void buildInputs(QGridLayout* grid)
    {
        addRow(grid, QStringLiteral("Slider, neutral 0"), slider(40, 0.0, true));
        addRow(grid, QStringLiteral("Slider, below neutral"), slider(-60, 0.0, true));
        addRow(grid, QStringLiteral("Slider, at neutral"), slider(0, 0.0, true));
        m_hoveredSlider = slider(70, std::nullopt, true);
        addRow(grid, QStringLiteral("Slider, hovered, no neutral"), m_hoveredSlider);
        m_heldSlider = slider(-20, 0.0, true);
        addRow(grid, QStringLiteral("Slider, held"), m_heldSlider);
        addRow(grid, QStringLiteral("Slider, disabled"), slider(30, 0.0, false));
        // The values are integers here, and setSelection(1) picks "Light" by value, not by
        // position. Two of the options carry an icon, so the control shows segments with and
        // without one.
        std::vector<FlatSegmented::Option> options{{0, {}, QStringLiteral("System")},
                                                   {1, QStringLiteral("sun.max"), QStringLiteral("Light")},
                                                   {2, QStringLiteral("moon"), QStringLiteral("Dark")}};
        auto* segmented = new FlatSegmented(options);
        segmented->setSelection(1);
        segmented->setFixedWidth(260);
        addRow(grid, QStringLiteral("Segmented"), segmented);
        // Never given a selection, so it shows the control with no segment highlighted.
        auto* unselected = new FlatSegmented(options);
        unselected->setFixedWidth(260);
        addRow(grid, QStringLiteral("Segmented, no match"), unselected);
        // Each factory call or new makes its own widget, since a widget can sit in only one place
        // of a layout.
        auto* on = new NeutralSwitch(QStringLiteral("Black & White"));
        on->setChecked(true);
        m_hoveredSwitch = new NeutralSwitch(QStringLiteral("Hovered"));
        addRow(grid, QStringLiteral("Switch off / on / hover"),
               row({new NeutralSwitch(QStringLiteral("Off")), on, m_hoveredSwitch}));
        auto* checked = new NeutralCheckbox(QStringLiteral("On"));
        checked->setChecked(true);
        auto* checkedDisabled = disabled(new NeutralCheckbox(QStringLiteral("Disabled")));
        checkedDisabled->setChecked(true);
        addRow(grid, QStringLiteral("Check box"), row({new NeutralCheckbox(QStringLiteral("Off")), checked, checkedDisabled}));
        addRow(grid, QStringLiteral("Tick choices (hover on last)"), choiceMenu());
        addRow(grid, QStringLiteral("Rows with selection tint"), sidebarRows());
        auto* anchor = new QLabel(QStringLiteral("Popover anchor"));
        anchor->setTextFormat(Qt::PlainText);
        addRow(grid, QStringLiteral("Flat popover"), anchor);
        // rowCount is one past the last row, so this reserves the row below the anchor: the anchor
        // is in row 13 and the room in row 14. The stretch at the end then goes to row 15.
        grid->setRowMinimumHeight(grid->rowCount(), 60); // room for the open popover
        m_anchor = anchor;
        // Parented to the sheet, which deletes it; it is in no grid row, because it opens beside
        // the anchor.
        m_popover = new FlatPopover(this);
        auto* content = new QLabel(QStringLiteral("Popover content\nwith two lines"));
        content->setTextFormat(Qt::PlainText);
        content->setContentsMargins(12, 8, 12, 8);
        m_popover->setContent(content);
        grid->setRowStretch(grid->rowCount(), 1);
    }

    void buildButtonsAndIcons(QGridLayout* grid, library::Notice& notice)
    {
        // Builds a new button on each call, so the four states of a row differ only in what is
        // done to them. The factories below work the same way.
        const auto flat = [](bool prominent) { return new FlatButton(QStringLiteral("Revert"), prominent); };
        addRow(grid, QStringLiteral("Flat: rest / hover / press / off"),
               row({flat(false), hovered(flat(false)), pressed(flat(false)), disabled(flat(false))}));
        addRow(grid, QStringLiteral("Flat prominent"),
               row({flat(true), hovered(flat(true)), pressed(flat(true)), disabled(flat(true))}));
        const auto quiet = [] { return new ToolbarQuietButton(QString(), QStringLiteral("info.circle")); };
        addRow(grid, QStringLiteral("Toolbar quiet"), row({quiet(), hovered(quiet()), pressed(quiet()), disabled(quiet())}));
        const auto touch = [] { return new TouchButton(QString(), QStringLiteral("plus.magnifyingglass")); };
        addRow(grid, QStringLiteral("Touch icon button"), row({touch(), hovered(touch()), pressed(touch())}));
        const auto exportButton = [] { return new ExportButton(QStringLiteral("Export"), QStringLiteral("bolt.fill")); };
        addRow(grid, QStringLiteral("Export button"),
               row({exportButton(), hovered(exportButton()), pressed(exportButton()), disabled(exportButton())}));
        addRow(grid, QStringLiteral("Bolt: tinted / on accent / off"),
               row({new BoltIcon(0, 0, true, exportTint()), new BoltIcon(0, 0, false, iconAccent()),
                    disabled(new BoltIcon(0, 0, true, exportTint()))}));
        // The width is set by hand so the bars compare at equal length: empty, half and full.
        const auto bar = [](double fraction) {
            auto* b = new ChargeBar(fraction);
            b->setFixedWidth(90);
            return b;
        };
        addRow(grid, QStringLiteral("Charge bar 0 / 0.5 / 1"), row({bar(0), bar(0.5), bar(1)}));
        addRow(grid, QStringLiteral("Invert off / on, heart off / on"),
               row({new InvertIcon(false), new InvertIcon(true), new FillingHeart(false), new FillingHeart(true)}));
        addRow(grid, QStringLiteral("Spinner 16 / 24"), row({new FlatSpinner(16), new FlatSpinner(24)}));
        addRow(grid, QStringLiteral("Cards"), cardsCell());
        addRow(grid, QStringLiteral("Symbols and tints"), symbolsStrip());
        addRow(grid, QStringLiteral("Mask glyph, burst"), maskAndTintCells());
        // Bound to the notice here, before renderGallery shows a text on it, so the pill is there
        // when the notice arrives.
        auto* pill = new NoticePill(notice);
        pill->setFixedSize(300, 64);
        addRow(grid, QStringLiteral("Notice pill"), pill);
        // The last row takes the spare height, so the rows stay packed at the top when the other
        // column is taller.
        grid->setRowStretch(grid->rowCount(), 1);
    }

    QWidget* m_anchor;
    FlatPopover* m_popover;
    QuietSlider* m_hoveredSlider;
    QuietSlider* m_heldSlider;
    NeutralSwitch* m_hoveredSwitch;
};

} // namespace

QStringList renderGallery(const QString& folder)
{
    // Puts the application in light for the whole run, so that only the sheet's palette makes a
    // dark picture dark.
    applyAppearance(AppearanceMode::light);
    QDir().mkpath(folder);
    QStringList written;
    struct Picture {
        Appearance appearance;
        bool reduceMotion;
        const char* name;
    };
    // With Reduce Motion the poses land at once: no knob overshoot, full-size (hidden) ticks.
    for (const Picture picture : {Picture{Appearance::light, false, "controls-light"},
                                  Picture{Appearance::dark, false, "controls-dark"},
                                  Picture{Appearance::light, true, "controls-reduced-motion-light"},
                                  Picture{Appearance::dark, true, "controls-reduced-motion-dark"}}) {
        // Set before the sheet is built, because some buttons get their hover while they are being
        // constructed.
        setReduceMotionSetting(picture.reduceMotion);
        // Declared before the sheet, so it is destroyed after it and the pill never outlives the
        // notice it follows.
        library::Notice notice;
        Sheet sheet(picture.appearance, notice);
        sheet.resize(sheet.sizeHint());
        sheet.show();
        // The order matters: show lays the sheet out, and posing and opening the popover both need
        // the final positions.
        sheet.pose();
        notice.show(QStringLiteral("Adjustments copied"));
        sheet.openPopover();
        // The real clock runs the fades in; let them finish before the picture is taken.
        for (int i = 0; i < 40; ++i) {
            // Each of the 40 rounds sleeps 10 ms, so at least 0.4 s of real time passes. Events
            // are handled and the main queue is drained in each round, because a frame of an
            // animation may schedule the next one.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            platform::mainQueue().drain();
            QThread::msleep(10);
        }
        const QString file = QDir(folder).filePath(QString::fromLatin1(picture.name) + QStringLiteral(".png"));
        // A picture that could not be saved is left out, so the list names only files that were
        // written.
        if (sheet.grab().save(file))
            written << file;
    }
    // The setting outlives the sheets and the last picture had it on, so it is turned off before
    // returning.
    setReduceMotionSetting(false);
    return written;
}

} // namespace gallery
