/*
 * Lays out an inspector section: a title line with its controls, and below it a column for the
 * owner's items. The constructor builds everything in the unmodified state, with the reset button
 * transparent and disabled. After that, setModified switches the controls and addItem appends to
 * the lower column. Clicks and holds go to the callbacks the owner passed in.
 */
#include "panels/Panel.h"

#include "controls/EaseCurve.h"
#include "controls/PlainText.h"
#include "controls/Points.h"
#include "controls/TouchButton.h"
#include "panels/CompareControl.h"
#include "panels/PanelPoints.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace panels {
namespace {

/// The reset button's label size: the 11 pt symbol.
class ResetButton : public controls::TouchButton {
public:
    explicit ResetButton(QWidget* parent) : TouchButton({}, QStringLiteral("arrow.uturn.backward"), parent)
    {
        setFixedSize(pt(16), pt(16));
    }

protected:
    QFont labelFont() const override
    {
        // Keeps the base button's font and replaces only the size, cut to whole pixels.
        QFont font = TouchButton::labelFont();
        font.setPixelSize(static_cast<int>(controls::points(11)));
        return font;
    }
};

} // namespace

Panel::Panel(const QString& title, std::function<void()> reset, std::function<void(bool)> peek, QWidget* parent)
    : QWidget(parent), m_title(title), m_resetShown(0)
{
    // Never taller than the content: spare height of the column stays below the last panel.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(pt(16), pt(12), pt(16), pt(12));
    column->setSpacing(pt(4));

    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(pt(10));
    auto* titleLabel = new QLabel(this);
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setText(title);
    QFont font = titleLabel->font();
    font.setPixelSize(static_cast<int>(controls::points(12)));
    font.setWeight(QFont::DemiBold);
    titleLabel->setFont(font);
    titleLine->addWidget(titleLabel);
    titleLine->addStretch(1);
    // An empty function tests false, and m_compare then stays null, so later uses must check it.
    if (peek) {
        m_compare = new CompareControl(this);
        m_compare->onHold = std::move(peek);
        controls::setPlainToolTip(*m_compare, tr("Hold to see the photo without %1").arg(title));
        m_compare->setAccessibleName(tr("Compare without %1").arg(title));
        titleLine->addWidget(m_compare);
    }
    m_reset = new ResetButton(this);
    controls::setPlainToolTip(*m_reset, tr("Reset %1").arg(title));
    m_reset->setAccessibleName(tr("Reset %1").arg(title));
    // The callback moves into the lambda and lives as long as the connection. With an empty one, a
    // click does nothing.
    connect(m_reset, &QAbstractButton::clicked, this, [reset = std::move(reset)] {
        if (reset)
            reset();
    });
    // Fading by opacity keeps the button's place in the title line, so the compare control beside
    // it doesn't shift as it comes and goes. The button takes ownership of the effect.
    m_resetOpacity = new QGraphicsOpacityEffect(m_reset);
    m_resetOpacity->setOpacity(0);
    m_reset->setGraphicsEffect(m_resetOpacity);
    // A transparent widget would still take clicks and focus, so it is disabled as well.
    m_reset->setEnabled(false);
    m_resetShown.setOnChange([this] { m_resetOpacity->setOpacity(m_resetShown.value()); });
    titleLine->addWidget(m_reset);
    column->addLayout(titleLine);
    column->addSpacing(pt(3));

    m_items = new QVBoxLayout;
    m_items->setContentsMargins(0, 0, 0, 0);
    m_items->setSpacing(pt(4));
    column->addLayout(m_items);
}

void Panel::setModified(bool modified)
{
    if (modified == m_modified)
        return;
    m_modified = modified;
    // Enabling switches at once while the opacity eases over 0.15 s, so a button that is fading
    // out no longer reacts.
    m_reset->setEnabled(modified);
    m_resetShown.animateTo(modified ? 1 : 0, controls::Motion::curve(controls::standardEaseOut, 0.15));
    if (m_compare)
        m_compare->setAvailable(modified);
}

void Panel::addItem(QWidget* item)
{
    m_items->addWidget(item);
}

} // namespace panels
