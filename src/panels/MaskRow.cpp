/*
 * Shows one mask as a list line and turns clicks, menu choices and typing into calls on the editor
 * model, without changing its own copy of the mask. The new state comes back through setMask(),
 * which compares it with that copy to decide what to animate and whether the name field opens or
 * closes. A rename goes from startRenaming() through the owner's callback to setMask() and
 * showNameField(); onNameEdited() stores the text as it is typed, and endRenaming() removes the
 * field before telling the owner.
 */
#include "panels/MaskRow.h"

#include "controls/AppearanceColors.h"
#include "controls/AnimatedIcons.h"
#include "controls/EaseCurve.h"
#include "controls/MaskGlyph.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "editor/CanvasRenderer.h"
#include "editor/EditorModel.h"
#include "panels/PanelFont.h"
#include "panels/RowIcon.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace panels {
namespace {

using controls::points;

// The glyph is centred in a slightly larger frame: (16 - 15) / 2 leaves half a point on either
// side, and the name starts after the frame, not the glyph.
constexpr double kGlyphFramePoints = 16;
constexpr double kGlyphPoints = 15;
constexpr double kTagGapPoints = 5;
constexpr double kFieldHeightPoints = 20;
constexpr double kEyePop = 1.2;

/// Mask inversions animate with the application's curve; with reduce-motion a short ease-out.
controls::Motion invertMotion()
{
    if (controls::reduceMotion())
        return controls::Motion::curve(controls::standardEaseOut, 0.12);
    return controls::Motion::curve(controls::easeOut.curve, controls::easeOut.durationSeconds);
}

// Measuring and drawing the tag both use this text, so the room kept for it fits in every
// translation.
QString tagText()
{
    return QObject::tr("inverted");
}

/// Ends the rename on Escape, putting the old name back.
class EscapeCatcher : public QObject {
public:
    EscapeCatcher(std::function<void()> onEscape, QObject* parent) : QObject(parent), m_onEscape(std::move(onEscape)) {}

protected:
    // Qt sends ShortcutOverride before the key press. Accepting it makes Escape arrive as an
    // ordinary KeyPress, which the first branch then handles.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_onEscape();
            // The callback has taken the field down, so the key must not travel on to it. Field
            // and filter are still alive here because their deletion is deferred.
            return true;
        }
        // The editor's key commands must not see a key meant for the field.
        if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onEscape;
};

} // namespace

// Members are initialised in the order the header declares them, so m_invertGlyph must stay
// declared before m_invert, which receives the pointer.
MaskRow::MaskRow(editor::EditorModel& editor, const core::LocalMask& mask, RowHighlight* selection,
                 std::function<void(bool)> rename, QWidget* parent)
    : ListRow(kSelectionOpacity, selection, parent), m_editor(editor), m_rename(std::move(rename)), m_mask(mask),
      m_renameSteps(editor),
      m_delete(new RowIcon(tr("Delete mask"), QStringLiteral("trash"))),
      // Built in the mask's state: no turn and no tag animation for what the mask already is.
      m_invertGlyph(new controls::InvertIcon(mask.invert)), m_invert(new RowIcon(tr("Invert this mask"), m_invertGlyph)),
      m_visibility(new RowIcon(tr("Hide this mask's adjustments"), QStringLiteral("eye"))),
      m_tag(mask.invert ? 1 : 0, [this] { update(); })
{
    setIcons({m_delete, m_invert, m_visibility});
    connect(m_delete, &QAbstractButton::clicked, this, &MaskRow::deleteMask);
    connect(m_invert, &QAbstractButton::clicked, this, &MaskRow::toggleInvert);
    connect(m_visibility, &QAbstractButton::clicked, this, &MaskRow::toggleVisibility);
    setAccessibleName(QString::fromStdString(mask.name));
    refreshIcons(false);
}

void MaskRow::setMask(const core::LocalMask& mask, bool selected, bool renaming)
{
    // Both comparisons need the old copy; after the assignment below they would find no difference
    // and nothing would animate.
    const bool enabledChanged = mask.enabled != m_mask.enabled;
    const bool invertChanged = mask.invert != m_mask.invert;
    m_mask = mask;
    setAccessibleName(QString::fromStdString(mask.name));
    setSelected(selected);
    if (invertChanged) {
        m_tag.animateTo(mask.invert ? 1 : 0, invertMotion());
        m_invertGlyph->setOn(mask.invert);
    }
    if (enabledChanged)
        m_visibility->popGlyph(kEyePop);
    // Each typed character comes back here through the model with `renaming` unchanged. The text
    // then equals the stored name, so setText() is not called and the cursor stays where the user
    // is typing.
    if (renaming != m_renaming) {
        m_renaming = renaming;
        showNameField(renaming);
    } else if (m_nameField && m_nameField->text().toStdString() != mask.name) {
        // Changed behind the field (an undo while renaming): show what is stored.
        m_nameField->setText(QString::fromStdString(mask.name));
    }
    refreshIcons(true);
    update();
}

// An icon is present while the row is hovered or selected, or while its own state is worth
// showing. A resting, unselected row with an inverted, enabled mask shows just the invert icon.
void MaskRow::refreshIcons(bool animated)
{
    const bool hover = isHovered();
    const bool selected = isSelected();
    m_delete->setPresent(hover || selected, animated);

    m_invert->setPresent(hover || selected || m_mask.invert, animated);
    m_invert->setHelp(m_mask.invert ? tr("Inverted: click to restore") : tr("Invert this mask"));
    m_invert->setTint(m_mask.invert ? &controls::labelColor() : nullptr);

    m_visibility->setPresent(hover || selected || !m_mask.enabled, animated);
    m_visibility->setHelp(m_mask.enabled ? tr("Hide this mask's adjustments") : tr("Show this mask's adjustments"));
    m_visibility->setTint(m_mask.enabled ? nullptr : &controls::secondaryLabelColor());
    m_visibility->setSymbol(m_mask.enabled ? QStringLiteral("eye") : QStringLiteral("eye.slash"));
    // The icons are placed before the field's rectangle is worked out, so nameRect() reads
    // textRight() with their new state in place.
    placeIcons(animated);
    if (m_nameField)
        m_nameField->setGeometry(nameRect().toAlignedRect());
}

void MaskRow::onHoverChanged()
{
    refreshIcons(true);
}

// The right edge never falls left of the left one, so a narrow row gives a width of zero, not a
// negative one. Vertically the field is centred: a height of 28 with a field of 20 puts its top at
// 4.
QRectF MaskRow::nameRect() const
{
    const double left = points(kPaddingPoints + kGlyphFramePoints + kSpacingPoints);
    const double right = std::max(left, textRight());
    const double fieldHeight = points(kFieldHeightPoints);
    return {left, (height() - fieldHeight) / 2, right - left, fieldHeight};
}

// ---- Actions -------------------------------------------------------------------------------

void MaskRow::onClicked()
{
    if (isSelected())
        m_editor.selectMask(std::nullopt, std::nullopt);
    else
        m_editor.selectMask(m_mask.id, std::nullopt);
}

// Opens nothing itself: the field appears when the owner answers with setMask() and `renaming`
// true. Without a callback the request is dropped.
void MaskRow::startRenaming()
{
    // The undo step is taken at the first change of the name, so a rename that changes nothing
    // leaves no step behind.
    if (m_rename)
        m_rename(true);
}

void MaskRow::toggleVisibility()
{
    // A copy, because the model's change signals lead back to setMask(), which overwrites m_mask
    // while the call may still be running.
    const core::Uuid id = m_mask.id;
    // Comes before the change, since the fade has to start from the picture as it was.
    m_editor.renderer().crossFade();
    m_editor.toggleMaskEnabled(id, true);
}

void MaskRow::toggleInvert()
{
    const core::Uuid id = m_mask.id;
    m_editor.renderer().crossFade();
    m_editor.toggleMaskInvert(id, true);
}

void MaskRow::deleteMask()
{
    // The temporary copy lasts for the whole call, whatever happens to m_mask meanwhile.
    m_editor.deleteMask(core::Uuid(m_mask.id));
}

void MaskRow::duplicateMask()
{
    m_editor.duplicateMask(core::Uuid(m_mask.id));
}

QMenu* MaskRow::makeContextMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // The actions may remove this row while the menu is still open: they reach it only while it
    // lives.
    const QPointer<MaskRow> row(this);
    // Wraps a member function in a callable that holds its own guarded pointer, so each menu entry
    // checks for the row at the moment it is chosen.
    const auto run = [row](void (MaskRow::*action)()) {
        return [row, action] {
            if (row)
                (row->*action)();
        };
    };
    menu->addAction(tr("Rename"), menu, run(&MaskRow::startRenaming));
    menu->addAction(tr("Duplicate"), menu, run(&MaskRow::duplicateMask));
    menu->addAction(m_mask.invert ? tr("Don't Invert") : tr("Invert"), menu, run(&MaskRow::toggleInvert));
    menu->addSeparator();
    menu->addAction(tr("Delete"), menu, run(&MaskRow::deleteMask));
    return menu;
}

// ---- Renaming ------------------------------------------------------------------------------

void MaskRow::showNameField(bool shown)
{
    if (!shown) {
        if (!m_nameField)
            return;
        // Hiding a focused field makes it lose focus and emit editingFinished, which would
        // re-enter endRenaming(). Disconnecting first prevents that.
        m_nameField->disconnect(this);
        m_nameField->hide();
        // Later: this may run inside one of the field's own signals.
        m_nameField->deleteLater();
        // Cleared at once, although the object lives a little longer: the rest of the class takes
        // a non-null pointer to mean that a rename is open.
        m_nameField = nullptr;
        update();
        return;
    }
    if (m_nameField)
        return;
    // Kept for Escape, as m_mask.name follows each typed character.
    m_nameBefore = m_mask.name;
    m_renameUndoPending = true;
    m_renameSteps.begin();
    m_nameField = new QLineEdit(QString::fromStdString(m_mask.name), this);
    m_nameField->setPlaceholderText(tr("Name"));
    m_nameField->setFrame(false);
    m_nameField->setFont(panelFont(*this, 11.5));
    m_nameField->setToolTip(tr("Return keeps the name (Esc to cancel)"));
    controls::bindPaletteColor(*m_nameField, QPalette::Base, controls::labelColor(), 0.06);
    m_nameField->installEventFilter(new EscapeCatcher([this] { endRenaming(false); }, m_nameField));
    m_nameField->setGeometry(nameRect().toAlignedRect());
    // textEdited reports only the user's typing. textChanged would also fire for the setText() in
    // setMask() and write an undone name back as a new edit.
    connect(m_nameField, &QLineEdit::textEdited, this, &MaskRow::onNameEdited);
    // Emitted for Return and for loss of focus, so both keep the name.
    connect(m_nameField, &QLineEdit::editingFinished, this, [this] { endRenaming(true); });
    m_nameField->show();
    m_nameField->setFocus(Qt::OtherFocusReason);
    m_nameField->selectAll();
    update();
}

void MaskRow::onNameEdited(const QString& text)
{
    const std::string name = text.toStdString();
    const auto& masks = m_editor.adjust().value().masks;
    const auto stored = std::ranges::find(masks, m_mask.id, &core::LocalMask::id);
    // Compared with the edit itself, not with m_mask. An unchanged name returns before the pending
    // flag is used, so the undo step stays due.
    if (stored == masks.end() || stored->name == name)
        return;
    // An undo or redo while the field is open took the rename's step away: what is typed after
    // it is a step of its own, not a change beneath no step.
    if (!m_renameSteps.holds()) {
        m_renameSteps.begin();
        m_renameUndoPending = true;
    }
    // Typing "a" and then "b" after "Sky" passes true for "Skya" and false for "Skyab", so one
    // undo brings back "Sky".
    m_editor.renameMask(m_mask.id, m_renameUndoPending, name);
    m_renameUndoPending = false;
}

void MaskRow::endRenaming(bool keep)
{
    if (!m_nameField)
        return;
    // Keeping needs no work, since the text is already stored. Going back is one more edit: it
    // joins the rename's step if that still holds, and does nothing if the name never changed.
    if (!keep)
        onNameEdited(QString::fromStdString(m_nameBefore));
    showNameField(false);
    // Set before the callback, so the setMask() it leads to sees no change and does not close the
    // field a second time.
    m_renaming = false;
    // Last: the panel may rebuild its rows in answer.
    if (m_rename)
        m_rename(false);
}

// ---- Drawing -------------------------------------------------------------------------------

void MaskRow::resizeEvent(QResizeEvent* event)
{
    ListRow::resizeEvent(event);
    // The field is in no layout, so it has to be moved by hand when the row's size changes.
    if (m_nameField)
        m_nameField->setGeometry(nameRect().toAlignedRect());
}

void MaskRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBackground(painter);
    const bool selected = isSelected();
    const QColor glyphColour = (selected ? controls::labelColor() : controls::secondaryLabelColor()).resolve(this);
    const double glyph = points(kGlyphPoints);
    const double glyphLeft = points(kPaddingPoints) + (points(kGlyphFramePoints) - glyph) / 2;
    controls::paintMaskGlyph(painter, QRectF(glyphLeft, (height() - glyph) / 2, glyph, glyph), glyphColour, selected ? 1.0 : 0.0);
    // While the field is open it stands in for the name, and the tag is left out as well.
    if (!m_nameField)
        paintName(painter);
}

void MaskRow::paintName(QPainter& painter)
{
    const QRectF area = nameRect();
    const QFont nameFont = panelFont(*this, 11.5, isSelected() ? QFont::Medium : QFont::Normal);
    const QFont tagFont = panelFont(*this, 9.5);
    const QFontMetricsF nameMetrics(nameFont);
    const double tagWidth = QFontMetricsF(tagFont).horizontalAdvance(tagText());
    // Goes by the mask's state, not the animation, so the name is shortened once instead of on
    // every frame. With an area of 100, a tag of 40 and a gap of 5, the name gets 55.
    const double tagRoom = m_mask.invert ? tagWidth + points(kTagGapPoints) : 0;
    const QString name = nameMetrics.elidedText(QString::fromStdString(m_mask.name), Qt::ElideRight,
                                                std::max(0.0, area.width() - tagRoom));
    const QColor nameColour =
        (m_mask.enabled ? controls::labelColor() : controls::secondaryLabelColor()).resolve(this);
    painter.setFont(nameFont);
    painter.setPen(nameColour);
    painter.drawText(QRectF(area.left(), 0, area.width(), height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     name);

    // Follows the animation instead, so after an inversion is undone the tag is still drawn while
    // it fades out.
    const double shown = m_tag.value();
    if (shown <= 0.001)
        return;
    // The tag grows from 0.8 at its leading edge while it fades in.
    const double tagLeft = area.left() + nameMetrics.horizontalAdvance(name) + points(kTagGapPoints);
    // Halfway through, at 0.5, the tag is drawn at 0.9 of its size and half opacity.
    const double scale = 0.8 + 0.2 * shown;
    painter.save();
    painter.setOpacity(shown);
    // Scaling works from the origin, so it is moved to the tag's left edge at mid-height; the text
    // rectangle below then reaches half the row's height above and below it.
    painter.translate(tagLeft, height() / 2.0);
    painter.scale(scale, scale);
    painter.setFont(tagFont);
    painter.setPen(controls::secondaryLabelColor().resolve(this));
    painter.drawText(QRectF(0, -height() / 2.0, tagWidth + 2, height()), Qt::AlignLeft | Qt::AlignVCenter, tagText());
    painter.restore();
}

} // namespace panels
