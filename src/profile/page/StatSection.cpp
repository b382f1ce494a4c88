/*
 * Builds a titled box around any content widget and paints its background. The title, the insight
 * line and the content sit in one column whose final stretch takes up spare height. The insight
 * widget exists even without an insight, hidden, so setInsight() can bring it in later without
 * touching the layout.
 */
#include "profile/page/StatSection.h"

#include "controls/Points.h"
#include "profile/page/PageLook.h"
#include "profile/page/SymbolLabel.h"
#include "controls/WrappedText.h"

#include <QPainter>
#include <QVBoxLayout>

namespace profile {
namespace {

constexpr double kSectionPadding = 18;
constexpr double kSectionSpacing = 12;
constexpr double kSectionCornerRadius = 14;

} // namespace

StatSection::StatSection(QString title, QString symbol, std::optional<QString> insight, QWidget* content,
                         QWidget* parent)
    : QWidget(parent)
    , m_content(content)
{
    m_title = new SymbolLabel(std::move(title), std::move(symbol), pageFont(13, QFont::DemiBold),
                              controls::secondaryLabelColor(), this);
    m_insight = new controls::WrappedText(insight.value_or(QString()), pageFont(13, QFont::Medium), primaryTextColor(), 0, this);
    m_insight->setVisible(insight.has_value());

    auto* column = new QVBoxLayout(this);
    const int padding = int(controls::points(kSectionPadding));
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(int(controls::points(kSectionSpacing)));
    column->addWidget(m_title);
    column->addWidget(m_insight);
    // The content may be null; the box then holds the title and the insight alone. Adding it to
    // the layout makes this widget its parent.
    if (m_content)
        column->addWidget(m_content);
    column->addStretch(1);

    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Read back from the label because `title` has been moved from by now.
    setAccessibleName(m_title->title());
}

void StatSection::setInsight(const std::optional<QString>& insight)
{
    m_insight->setText(insight.value_or(QString()));
    m_insight->setVisible(insight.has_value());
}

std::optional<QString> StatSection::insight() const
{
    // isHidden() reports the section's own choice to hide the line. isVisible() would also be
    // false while the page is not on screen, and an existing insight would be lost. An empty but
    // present insight comes back as an empty string.
    if (m_insight->isHidden())
        return std::nullopt;
    return m_insight->text();
}

void StatSection::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintPageBox(painter, rect(), controls::points(kSectionCornerRadius), primaryText(this, 0.04), primaryText(this, 0.06),
                 controls::points(0.5));
}

} // namespace profile
