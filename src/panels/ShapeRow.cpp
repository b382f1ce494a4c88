/*
 * Shows one shape of the selected mask as a row and turns its clicks, badge and menu into edits of
 * the editor's model. The row draws from its own copy, `m_shape`, which the actions never write:
 * they go to the editor, and new state comes back through `setShape`. Mode and invert edits act on
 * the editor's selected component, so they select this shape first. Hover and selection changes go
 * through `refresh`, which decides whether the remove icon is present.
 */
#include "panels/ShapeRow.h"

#include "controls/EaseCurve.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "editor/CanvasRenderer.h"
#include "editor/EditorModel.h"
#include "panels/ModeBadge.h"
#include "panels/PanelFont.h"
#include "panels/RowIcon.h"
#include "panels/ShapeLooks.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace panels {
namespace {

using controls::points;
using Mode = core::MaskComponent::Mode;

constexpr double kShapeTagGapPoints = 5;

controls::Motion tagMotion()
{
    if (controls::reduceMotion())
        return controls::Motion::curve(controls::standardEaseOut, 0.12);
    return controls::Motion::curve(controls::easeOut.curve, controls::easeOut.durationSeconds);
}

} // namespace

ShapeRow::ShapeRow(editor::EditorModel& editor, const core::MaskComponent& shape, bool first, RowHighlight* selection,
                   QWidget* parent)
    : ListRow(kSelectionOpacity, selection, parent), m_editor(editor), m_shape(shape), m_first(first),
      m_badge(new ModeBadge(shape, first, this)), m_remove(new RowIcon(tr("Remove this shape"), QStringLiteral("trash"))),
      m_tag(shape.invert ? 1 : 0, [this] { update(); })
{
    setIcons({m_remove});
    connect(m_badge, &QAbstractButton::clicked, this, &ShapeRow::cycleMode);
    connect(m_remove, &QAbstractButton::clicked, this, &ShapeRow::remove);
    // Without animation: a row built already selected shows its remove icon at once.
    refresh(false);
}

void ShapeRow::setShape(const core::MaskComponent& shape, bool first, bool selected)
{
    // Must be compared before `m_shape` is overwritten below, or the change would go unseen and
    // the tag would not fade.
    if (shape.invert != m_shape.invert)
        m_tag.animateTo(shape.invert ? 1 : 0, tagMotion());
    m_shape = shape;
    m_first = first;
    // Has to come before `refresh`, which reads `isSelected` to decide on the remove icon.
    setSelected(selected);
    m_badge->setShape(shape, first, selected);
    refresh(true);
}

std::vector<QAbstractButton*> ShapeRow::buttons() const
{
    std::vector<QAbstractButton*> all = ListRow::buttons();
    // The badge stands at the row's leading edge, so it goes ahead of the buttons `ListRow`
    // reports.
    all.insert(all.begin(), m_badge);
    return all;
}

std::size_t ShapeRow::selectedMaskShapeCount() const
{
    // Yields 0 both when no mask is selected and when the selected id is not among the current
    // masks, so the tooltip then falls back to the shape wording.
    const auto selected = m_editor.masks().selected();
    if (!selected)
        return 0;
    const auto& masks = m_editor.adjust().value().masks;
    const auto mask = std::ranges::find(masks, *selected, &core::LocalMask::id);
    return mask == masks.end() ? 0 : mask->components.size();
}

void ShapeRow::refresh(bool animated)
{
    setAccessibleName(kindName(m_shape.kind));
    m_remove->setPresent(isHovered() || isSelected(), animated);
    // The count is read only here, so the wording changes when the row is refreshed, not at the
    // moment another shape is added or removed.
    m_remove->setHelp(selectedMaskShapeCount() == 1 ? tr("Delete mask") : tr("Remove this shape"));
    placeIcons(animated);
    update();
}

void ShapeRow::onHoverChanged()
{
    refresh(true);
}

void ShapeRow::resizeEvent(QResizeEvent* event)
{
    ListRow::resizeEvent(event);
    m_badge->move(static_cast<int>(points(kPaddingPoints)), (height() - m_badge->height()) / 2);
}

// ---- Actions -------------------------------------------------------------------------------

void ShapeRow::selectThisShape()
{
    // Keeps the selected mask as it is and changes only the shape within it.
    m_editor.selectMask(m_editor.masks().selected(), m_shape.id);
}

void ShapeRow::onClicked()
{
    selectThisShape();
}

void ShapeRow::cycleMode()
{
    if (m_first)
        return; // the first shape's mode combines with nothing
    // Taken from the row's copy before anything is changed, then captured by value, so the edit
    // does not read the row again. A shape on subtract goes to intersect, and the next press takes
    // it to add.
    const Mode next = nextMode(m_shape.mode);
    selectThisShape();
    m_editor.renderer().crossFade();
    m_editor.modifySelectedComponent(true, [next](core::MaskComponent& shape) { shape.mode = next; });
}

void ShapeRow::setMode(Mode mode)
{
    if (m_first)
        return;
    selectThisShape();
    m_editor.modifySelectedComponent(true, [mode](core::MaskComponent& shape) { shape.mode = mode; });
}

void ShapeRow::toggleInvert()
{
    selectThisShape();
    m_editor.renderer().crossFade();
    // Flips the flag of the model's shape rather than writing back the negated value of the row's
    // copy.
    m_editor.modifySelectedComponent(true, [](core::MaskComponent& shape) { shape.invert = !shape.invert; });
}

void ShapeRow::remove()
{
    // Removes by id, so nothing is selected first. The id is passed as a temporary copy, which
    // stays valid even if the removal replaces `m_shape` or destroys this row.
    m_editor.removeSelectedComponent(core::Uuid(m_shape.id));
}

QMenu* ShapeRow::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // The actions may remove this row while the menu is still open: they reach it only while it
    // lives.
    const QPointer<ShapeRow> row(this);
    // The first shape gets no mode entries, in line with `setMode` and `cycleMode`, which return
    // early for it.
    if (!m_first) {
        for (const Mode mode : {Mode::add, Mode::subtract, Mode::intersect}) {
            menu->addAction(modeTitle(mode), menu, [row, mode] {
                if (row)
                    row->setMode(mode);
            });
        }
        menu->addSeparator();
    }
    menu->addAction(m_shape.invert ? tr("Don't Invert Shape") : tr("Invert Shape"), menu, [row] {
        if (row)
            row->toggleInvert();
    });
    menu->addAction(tr("Remove"), menu, [row] {
        if (row)
            row->remove();
    });
    return menu;
}

// ---- Drawing -------------------------------------------------------------------------------

void ShapeRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackground(painter);

    const double left = points(kPaddingPoints + ModeBadge::kSidePoints + kSpacingPoints);
    // In a very narrow row the icons may leave no room; the text width is then 0, never negative.
    const double right = std::max(left, textRight());
    const QFont nameFont = panelFont(*this, 11.5, isSelected() ? QFont::Medium : QFont::Normal);
    const QFont tagFont = panelFont(*this, 9.5);
    const QFontMetricsF nameMetrics(nameFont);
    const QString tag = tr("inverted");
    const double tagWidth = QFontMetricsF(tagFont).horizontalAdvance(tag);
    // Follows the flag, not the fade: the name takes its final width at once while the tag is
    // still fading. With 100 pixels between `left` and `right`, a tag of 38 and a gap of 5, the
    // name gets 57.
    const double tagRoom = m_shape.invert ? tagWidth + points(kShapeTagGapPoints) : 0;
    const QString name = nameMetrics.elidedText(kindName(m_shape.kind), Qt::ElideRight,
                                                std::max(0.0, right - left - tagRoom));
    painter.setFont(nameFont);
    painter.setPen(controls::labelColor().resolve(this));
    painter.drawText(QRectF(left, 0, right - left, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     name);

    // Tested on the animated value, so a tag just switched off is still drawn until its fade ends.
    const double shown = m_tag.value();
    if (shown <= 0.001)
        return;
    // Measured from the elided name, so the tag sits right behind the text actually drawn, not at
    // the row's trailing edge.
    const double tagLeft = left + nameMetrics.horizontalAdvance(name) + points(kShapeTagGapPoints);
    painter.setOpacity(shown);
    painter.setFont(tagFont);
    painter.setPen(controls::secondaryLabelColor().resolve(this));
    painter.drawText(QRectF(tagLeft, 0, tagWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, tag);
}

} // namespace panels
