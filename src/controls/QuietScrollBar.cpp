#include "controls/QuietScrollBar.h"

#include "controls/Palette.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QScrollBar>

namespace controls {

namespace {

QString rgba(const QColor& colour, double alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(alpha, 0, 'f', 2);
}

void styleBar(QScrollBar& bar)
{
    // Style sheets take no appearance-dependent colours, so the sheet is rebuilt whenever the
    // palette changes.
    const QColor label = labelColor().resolve(&bar);
    bar.setStyleSheet(QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
                                     "QScrollBar::handle:vertical { background: %1; border-radius: 3px;"
                                     " min-height: 28px; margin: 2px 2px 2px 2px; }"
                                     "QScrollBar::handle:vertical:hover { background: %2; }"
                                     "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                                     " { height: 0; border: none; background: none; }"
                                     "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                                     " { background: none; }")
                          .arg(rgba(label, 0.22), rgba(label, 0.38)));
}

class PaletteFollower final : public QObject {
public:
    explicit PaletteFollower(QScrollBar& bar) : QObject(&bar) { bar.installEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
            auto* bar = static_cast<QScrollBar*>(watched);
            if (!m_restyling) {
                m_restyling = true; // setting a sheet sends a palette change of its own
                styleBar(*bar);
                m_restyling = false;
            }
        }
        return false;
    }

private:
    bool m_restyling = false;
};

} // namespace

void quietScrollBar(QAbstractScrollArea& area)
{
    QScrollBar& bar = *area.verticalScrollBar();
    styleBar(bar);
    new PaletteFollower(bar);
}

} // namespace controls
