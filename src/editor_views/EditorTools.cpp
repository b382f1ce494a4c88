/*
 * Builds the row of editor tools and keeps it in step with the editor status and the library's
 * slices. Clicks go out to the editor model, the library or the export action, and the buttons'
 * look changes only when those models signal back. The layout is built before the signals are
 * connected, since the handlers use the buttons, and each handler runs once at the end to take in
 * the starting state. "Done" is the exception to plain layout: a slot holds its place, while a
 * slide value and a fade move and reveal the button itself.
 */
#include "editor_views/EditorTools.h"

#include "controls/AnimatedIcons.h"
#include "controls/EaseCurve.h"
#include "controls/Effects.h"
#include "controls/FlatButton.h"
#include "controls/MaskGlyph.h"
#include "controls/Points.h"
#include "controls/ReduceMotion.h"
#include "controls/Symbols.h"
#include "controls/ToolbarButtons.h"
#include "editor/EditorModel.h"
#include "editor_views/FavoriteButton.h"
#include "editor_views/ModeKeys.h"
#include "editor_views/ToolIconButton.h"
#include "library/LibrarySlice.h"
#include "library/LibraryStore.h"

#include <QEvent>
#include <QHBoxLayout>

#include <algorithm>
#include <utility>

namespace editor_views {

namespace {

/// Holds a widget's place in a layout, sized as the widget asks, while the widget itself sits
/// elsewhere; the layout squeezes the slot exactly as it would squeeze the widget.
class LayoutSlot final : public QWidget {
public:
    // The size policy is copied once here, while both size hints are asked of the widget each
    // time. The slot keeps a reference, so the widget has to live as long as the layout may ask
    // for sizes.
    LayoutSlot(const QWidget& stand, QWidget* parent) : QWidget(parent), m_stand(stand)
    {
        setSizePolicy(stand.sizePolicy());
        // The slot lies bare while the button slides, and must not catch the mouse then.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QSize sizeHint() const override { return m_stand.sizeHint(); }
    QSize minimumSizeHint() const override { return m_stand.minimumSizeHint(); }

private:
    const QWidget& m_stand;
};

// Keeps the photos' order and any duplicates.
std::vector<library::Path> urlsOf(const std::vector<core::Photo>& photos)
{
    std::vector<library::Path> urls;
    urls.reserve(photos.size());
    for (const auto& photo : photos)
        urls.push_back(photo.url);
    return urls;
}

} // namespace

// Both texts are filled in by one call, so a "%2" inside a title is left as it is. The shortcut is
// spelt the platform's way, such as "Export (Ctrl+Shift+E)" on Windows.
QString withShortcut(const QString& title, const QKeySequence& shortcut)
{
    return QStringLiteral("%1 (%2)").arg(title, shortcut.toString(QKeySequence::NativeText));
}

EditorTools::EditorTools(editor::EditorModel& editor, library::LibraryStore& library, EditorActions actions,
                         QWidget* parent)
    : QWidget(parent)
    , m_editor(editor)
    , m_library(library)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("editor-actions"));
    setFixedSize(qRound(controls::points(kWidth)), qRound(controls::points(kHeight)));
    buildLayout();
    connectModels();
}

void EditorTools::buildLayout()
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(controls::points(kSpacing)));
    m_crop = new ToolIconButton(controls::cropTint(), true,
                                [](QPainter& painter, const QRectF& square, const QColor& colour, double) {
                                    // The symbol is inset by 2 on each side, so a square 20 wide
                                    // gets a crop sign 16 wide.
                                    controls::paintSymbol(painter, QStringLiteral("crop"), square.adjusted(2, 2, -2, -2),
                                                          colour);
                                },
                                this);
    m_crop->setAccessibleName(tr("Crop"));
    m_mask = new ToolIconButton(controls::maskTint(), false, controls::paintMaskGlyph, this);
    m_mask->setAccessibleName(tr("Masks"));
    m_favorite = new FavoriteButton(this);
    m_copy = new controls::CopyToolbarButton(m_library, m_library.copyCount(), this);
    m_paste = new controls::PasteToolbarButton(m_library, m_library.pasteCount(), this);
    // The action is looked up at the click, and a click does nothing when none was given.
    m_export = new controls::ExportToolbarButton(m_library.exportTargets(), [this] {
        if (m_actions.exportPhotos)
            m_actions.exportPhotos();
    }, this);
    // These sequences only supply the tooltip texts below.
    const QKeySequence copyKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_C);
    const QKeySequence pasteKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_V);
    const QKeySequence exportKeys(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
    m_copy->setToolTip(withShortcut(tr("Copy Adjustments"), copyKeys));
    m_paste->setToolTip(withShortcut(tr("Paste Adjustments"), pasteKeys));
    m_export->setToolTip(withShortcut(tr("Export"), exportKeys));
    // Without focus, a click on these buttons leaves the keyboard where it was. The casts give the
    // list a single element type, which the loop needs.
    for (QWidget* button : {static_cast<QWidget*>(m_copy), static_cast<QWidget*>(m_paste), static_cast<QWidget*>(m_export)})
        button->setFocusPolicy(Qt::NoFocus);
    m_done = new controls::FlatButton(tr("Done"), false, 8, this);
    m_done->setToolTip(withShortcut(tr("Back to the adjustments"), QKeySequence(Qt::Key_Enter)));
    m_done->setFocusPolicy(Qt::NoFocus);
    // The layout places the slot; the button slides over it, which a layout would undo.
    m_doneSlot = new LayoutSlot(*m_done, this);
    m_doneSlot->installEventFilter(this);
    // The slot goes into the row in place of the "Done" button, which stays a plain child of this
    // widget.
    for (QWidget* part : {static_cast<QWidget*>(m_crop), static_cast<QWidget*>(m_mask),
                          static_cast<QWidget*>(m_favorite), static_cast<QWidget*>(m_copy),
                          static_cast<QWidget*>(m_paste), static_cast<QWidget*>(m_export), m_doneSlot})
        row->addWidget(part, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the buttons stay packed at the leading side.
    row->addStretch(1);
    m_doneFade = std::make_unique<OpacityFade>(*m_done, 0.0);
    m_done->hide();
    m_done->raise();
    m_doneSlide.setOnChange([this] { placeDone(); });
}

void EditorTools::connectModels()
{
    auto& status = m_editor.status();
    connect(&status, &editor::EditorStatus::croppingChanged, this, &EditorTools::onStatusChanged);
    connect(&status, &editor::EditorStatus::maskingChanged, this, &EditorTools::onStatusChanged);
    connect(&status, &editor::EditorStatus::imageSizeChanged, this, &EditorTools::onStatusChanged);
    connect(&status, &editor::EditorStatus::failedChanged, this, &EditorTools::onStatusChanged);
    // The click asks the status, not the button, which way to switch; the button's open look
    // follows through onStatusChanged.
    connect(m_crop, &QAbstractButton::clicked, this, [this] {
        m_editor.status().cropping() ? m_editor.endCropping(true) : m_editor.beginCropping();
    });
    connect(m_mask, &QAbstractButton::clicked, this,
            [this] { m_editor.status().masking() ? m_editor.endMasking() : m_editor.beginMasking(); });
    connect(m_done, &QAbstractButton::clicked, this, &EditorTools::finishMasking);
    connect(m_favorite, &QAbstractButton::clicked, this, &EditorTools::toggleFavorite);
    connect(&m_library.commandState(), &library::LibrarySliceSignals::valueChanged, this,
            &EditorTools::onCommandsChanged);
    connect(&m_library.editorTools(), &library::LibrarySliceSignals::valueChanged, this,
            &EditorTools::onFavoriteChanged);
    // The signals report only later changes, so the present values are read here by hand.
    onStatusChanged();
    onCommandsChanged();
    onFavoriteChanged();
}

// Serves four different signals, so it recomputes everything from the status and must do no harm
// when run without a real change.
void EditorTools::onStatusChanged()
{
    const auto& status = m_editor.status();
    // A width of zero means that the photo's size is not known yet.
    const bool known = status.imageSize()[0] > 0;
    m_crop->setEnabled(known);
    m_mask->setEnabled(known);
    // A file that cannot be opened can be neither marked as a favourite from here nor exported.
    m_favorite->setEnabled(!status.failed());
    m_export->setEnabled(!status.failed());
    m_crop->setOpen(status.cropping());
    m_mask->setOpen(status.masking());
    m_crop->setToolTip(withShortcut(tr("Crop & Straighten"), keysFromTheCanvas(status, Qt::Key_C)));
    m_mask->setToolTip(withShortcut(tr("Masks: brush, linear and radial local adjustments"),
                                    keysFromTheCanvas(status, Qt::Key_M)));
    // Mask mode did not change, so a change of crop or image size must not restart the slide and
    // fade.
    if (status.masking() == m_doneFade->isShown())
        return;
    const bool reduced = controls::reduceMotion();
    const controls::EaseCurve curve = reduced ? controls::standardEaseOut : controls::easeOut.curve;
    const double seconds = reduced ? 0.12 : controls::easeOut.durationSeconds;
    // With reduced motion the button stays at its resting place and only the fade is seen.
    // Otherwise a button still fading out is not hidden, so it turns back from where it is instead
    // of jumping to the edge.
    if (reduced)
        m_doneSlide.set(0);
    else if (status.masking() && m_done->isHidden())
        m_doneSlide.set(1); // enters from beyond the edge, wherever a previous exit left it
    if (!reduced)
        m_doneSlide.animateTo(status.masking() ? 0 : 1, controls::Motion::curve(curve, seconds));
    // Puts the button at the slide's present value before the fade starts.
    placeDone();
    m_doneFade->fadeTo(status.masking(), curve, seconds);
}

QRect EditorTools::doneRestingGeometry() const
{
    return m_doneSlot->geometry();
}

void EditorTools::placeDone()
{
    // With a row 272 wide and the slot at x = 240, the way out is 32, so a slide value of 0.5
    // shifts the button by 16. A slot already past the edge gives 0 and no shift.
    const QRect rest = doneRestingGeometry();
    // Fully out, its leading edge sits on the row's trailing edge, where the row clips it.
    const double outside = std::max(0, width() - rest.x());
    m_done->setGeometry(rest.translated(qRound(m_doneSlide.value() * outside), 0));
}

bool EditorTools::eventFilter(QObject* watched, QEvent* event)
{
    // When the layout moves or resizes the slot, the button has to follow, keeping its share of
    // the slide. The event is only observed and still reaches the slot.
    if (watched == m_doneSlot && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeDone();
    return QWidget::eventFilter(watched, event);
}

void EditorTools::onCommandsChanged()
{
    const auto& state = m_library.commandState().value();
    m_copy->setEnabled(state.canCopy);
    m_paste->setEnabled(state.canPaste);
}

void EditorTools::onFavoriteChanged()
{
    const auto& state = m_library.editorTools().value();
    const bool favorite = state.isFavorite;
    m_favorite->setToolTip(withShortcut(favorite ? tr("Remove from Favorites") : tr("Favorite"),
                                        QKeySequence(QStringLiteral("."))));
    m_favorite->setAccessibleName(favorite ? tr("Remove from Favorites") : tr("Favorite"));
    // The photo is recorded before the early return below. Going from A to B, neither a favourite,
    // leaves the heart alone but remembers B, so a later toggle of B counts as the same photo and
    // animates.
    const bool samePhoto = std::exchange(m_heartPhoto, state.photo) == state.photo;
    if (favorite == m_favorite->heart().isOn())
        return;
    // Opening a photo that is (or is not) a favourite shows its heart as it is; a toggle of the
    // photo shown animates, whichever way it came (the button, the "." key, the menu).
    m_favorite->showFavorite(favorite, samePhoto);
}

// The heart is not touched here; it follows when the library reports the new state to
// onFavoriteChanged.
void EditorTools::toggleFavorite()
{
    m_library.toggleFavorites(urlsOf(m_library.targetPhotos()));
}

void EditorTools::finishMasking()
{
    if (!m_editor.status().masking())
        return;
    // The flag is cleared first, so the overlay is updated with mask mode already off.
    m_editor.status().setMasking(false);
    m_editor.updateMaskOverlay();
}

} // namespace editor_views
