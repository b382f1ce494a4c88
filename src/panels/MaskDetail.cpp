#include "panels/MaskDetail.h"

#include "controls/Palette.h"
#include "controls/PlainText.h"
#include "controls/Points.h"
#include "editor/EditorModel.h"
#include "panels/FadeIn.h"
#include "panels/MaskTiles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace panels {
namespace {

int pt(double value)
{
    return static_cast<int>(controls::points(value));
}

QHBoxLayout* tileRow(QWidget* owner)
{
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(pt(6));
    return row;
}

} // namespace

MaskDetail::MaskDetail(editor::EditorModel& editor, Actions actions, QWidget* parent)
    : QWidget(parent), m_editor(editor), m_actions(std::move(actions))
{
    buildLayout();
}

void MaskDetail::buildLayout()
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(pt(12), pt(6), 0, pt(8));
    column->setSpacing(pt(6));

    m_shapes = new QWidget(this);
    m_shapeRows = new QVBoxLayout(m_shapes);
    m_shapeRows->setContentsMargins(0, 0, 0, 0);
    m_shapeRows->setSpacing(pt(2));
    column->addWidget(m_shapes);

    auto* modes = new QWidget(this);
    QHBoxLayout* modeRow = tileRow(modes);
    modeRow->setContentsMargins(0, pt(4), 0, 0);
    for (const Mode mode : {Mode::add, Mode::subtract}) {
        auto* tile = new SymbolTile(mode == Mode::add ? tr("Add") : tr("Subtract"),
                                    mode == Mode::add ? QStringLiteral("plus") : QStringLiteral("minus"), modes);
        controls::setPlainToolTip(*tile, modeTileHelp(mode));
        connect(tile, &QAbstractButton::clicked, this, [this, mode] { m_actions.toggleAdding(mode); });
        modeRow->addWidget(tile, 1);
        (mode == Mode::add ? m_add : m_subtract) = tile;
    }
    m_overlay = new OverlayTile(modes);
    connect(m_overlay, &QAbstractButton::clicked, this, [this] { m_editor.toggleMaskOverlay(); });
    modeRow->addWidget(m_overlay, 1);
    column->addWidget(modes);

    m_kindRow = new QWidget(this);
    QHBoxLayout* kinds = tileRow(m_kindRow);
    for (const Kind kind : tileKinds()) {
        const KindLook look = kindLook(kind);
        auto* tile = new SymbolTile(look.title, look.symbol, m_kindRow);
        connect(tile, &QAbstractButton::clicked, this, [this, kind] { m_actions.addShape(kind); });
        kinds->addWidget(tile, 1);
        m_kindTiles.push_back(tile);
    }
    m_kindRow->hide();
    column->addWidget(m_kindRow);

    m_settings = new QWidget(this);
    m_settingsColumn = new QVBoxLayout(m_settings);
    m_settingsColumn->setContentsMargins(0, pt(6), 0, 0);
    m_settingsColumn->setSpacing(0);
    m_settings->hide();
    column->addWidget(m_settings);
}

SymbolTile& MaskDetail::modeTile(Mode mode) const
{
    return mode == Mode::add ? *m_add : *m_subtract;
}

void MaskDetail::setMask(const core::LocalMask& mask, std::optional<Mode> adding)
{
    refreshShapes(mask);
    m_add->setSelected(adding == Mode::add);
    m_subtract->setSelected(adding == Mode::subtract);

    const editor::MaskState& state = m_editor.masks();
    const bool overlayOn = !state.overlayHidden().contains(mask.id) && !state.overlayPaused();
    m_overlay->setSelected(overlayOn);
    controls::setPlainToolTip(*m_overlay, overlayHelp(false, overlayOn));

    if (adding) {
        for (std::size_t i = 0; i < m_kindTiles.size(); ++i)
            controls::setPlainToolTip(*m_kindTiles[i], addShapeHelp(tileKinds()[i], *adding));
    }
    if (adding && m_kindRow->isHidden())
        fadeIn(*m_kindRow, controls::easeOut.curve, controls::easeOut.durationSeconds);
    m_kindRow->setVisible(adding.has_value());
    refreshSettings(mask);
}

void MaskDetail::refreshShapes(const core::LocalMask& mask)
{
    m_shapes->setVisible(false && !mask.components.empty());
}

void MaskDetail::refreshSettings(const core::LocalMask& mask)
{
    (void)mask;
    m_settings->setVisible(false);
}

void MaskDetail::paintEvent(QPaintEvent*)
{
    // The guide line that ties the block to its mask's row.
    QPainter painter(this);
    const QColor line = controls::withOpacity(controls::labelColor().resolve(this), 0.12);
    painter.fillRect(QRectF(controls::points(5), controls::points(6), controls::points(1),
                            height() - controls::points(12)),
                     line);
}

} // namespace panels
