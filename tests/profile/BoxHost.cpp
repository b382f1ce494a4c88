/*
 * Stacks widgets in a padded, filled column so that tests can measure and photograph them. Boxes
 * go in through add, then show settles the layout, and shoot saves a picture whose name ends in
 * the appearance.
 */
#include "BoxHost.h"

#include "controls/AppearanceStyle.h"
#include "controls/WidgetHarness.h"

#include <QApplication>
#include <QVBoxLayout>

namespace profile::testing {

BoxHost::BoxHost(int width, controls::Appearance appearance)
    : m_width(width)
    , m_appearance(appearance)
    , m_column(new QVBoxLayout(&m_host))
{
    QPalette palette = controls::paletteFor(appearance);
    palette.setColor(QPalette::Window, controls::cardFill().resolve(appearance));
    m_host.setPalette(palette);
    m_host.setAutoFillBackground(true);
    m_column->setContentsMargins(28, 28, 28, 28);
    m_column->setSpacing(14);
}

void BoxHost::add(QWidget* box)
{
    m_column->addWidget(box);
}

QWidget& BoxHost::show()
{
    // 56 is the two side margins of 28, so a column of 700 needs a host of 756.
    const int width = m_width + 56;
    m_host.resize(width, m_column->totalHeightForWidth(width));
    m_host.show();
    QApplication::processEvents();
    // Handling the events may have changed the heights the boxes ask for, so the column is
    // measured again.
    m_host.resize(width, m_column->totalHeightForWidth(width));
    QApplication::processEvents();
    return m_host;
}

QImage BoxHost::shoot(const QString& name)
{
    const QString appearance = m_appearance == controls::Appearance::dark ? QStringLiteral("dark") : QStringLiteral("light");
    return controls::testing::saveScreenshot(m_host, name + QLatin1Char('-') + appearance);
}

} // namespace profile::testing
