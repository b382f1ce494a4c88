/*
 * Fills the signature section from a period's stats: three setting cells, a RAW line and a block
 * of style capsules. The widgets are built once, and setStats() then changes their texts and
 * visibility for each period. Only the capsules are replaced, and only when the tags differ from
 * those kept in m_tags.
 */
#include "profile/page/Signature.h"

#include "controls/Points.h"
#include "profile/page/FlowLayout.h"
#include "profile/page/PageText.h"
#include "profile/page/SettingCells.h"
#include "profile/page/SignatureTexts.h"
#include "profile/page/StyleCapsule.h"

#include <QVBoxLayout>

namespace profile {
namespace {

constexpr double kSignatureRowSpacing = 14;
constexpr double kCapsuleSpacing = 6;

} // namespace

Signature::Signature(const PeriodStats& stats, QWidget* parent) : QWidget(parent)
{
    // Must come first, as setStats() writes to the widgets created here.
    buildLayout();
    setStats(stats);
}

void Signature::buildLayout()
{
    m_cells = new SettingCells(this);
    m_rawLine = new PageText(QString(), 12, QFont::Normal, TextTone::secondary, this);
    m_styleTitle = new PageText(QStringLiteral("Your style"), 11, QFont::DemiBold, TextTone::secondary, this);
    // The capsules get a host widget of their own, so one call hides or shows them all.
    m_flowHost = new QWidget(this);
    m_flow = new FlowLayout(kCapsuleSpacing, m_flowHost);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(qRound(controls::points(kSignatureRowSpacing)));
    column->addWidget(m_cells);
    column->addWidget(m_rawLine);
    column->addWidget(m_styleTitle);
    column->addWidget(m_flowHost);
}

void Signature::setStats(const PeriodStats& stats)
{
    m_cells->setCells({{
        {apertureText(stats.aperture), QStringLiteral("aperture")},
        {shutterText(stats.shutter), QStringLiteral("shutter")},
        {isoText(stats.iso), QStringLiteral("typical ISO")},
    }});

    const std::optional<QString> raw = rawShareText(stats.rawShare);
    m_rawLine->setText(raw.value_or(QString()));
    m_rawLine->setVisible(raw.has_value());

    showTags(stats.style);
}

void Signature::showTags(const std::vector<StyleTag>& tags)
{
    // Visibility is set before the comparison below. m_tags starts empty, so a first period
    // without tags compares equal and would otherwise return with the title still showing.
    m_styleTitle->setVisible(!tags.empty());
    m_flowHost->setVisible(!tags.empty());
    if (tags == m_tags)
        return;
    m_tags = tags;
    // takeAt() hands over the layout item but not its widget, so both are deleted here, the widget
    // first because it is reached through the item.
    while (QLayoutItem* item = m_flow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const StyleTag& tag : m_tags) {
        auto* capsule = new StyleCapsule(tag, m_flowHost);
        m_flow->addWidget(capsule);
        // Qt would show a child added to a visible parent only at the next turn of the event loop.
        capsule->show();
    }
}

std::vector<const StyleCapsule*> Signature::capsules() const
{
    std::vector<const StyleCapsule*> result;
    // The cast holds because showTags() adds nothing but StyleCapsule widgets to this layout.
    for (int index = 0; index < m_flow->count(); ++index)
        result.push_back(static_cast<const StyleCapsule*>(m_flow->itemAt(index)->widget()));
    return result;
}

} // namespace profile
