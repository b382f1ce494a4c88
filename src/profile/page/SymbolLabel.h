#pragma once

#include "controls/Palette.h"

#include <QFont>
#include <QString>
#include <QWidget>

namespace profile {

/// A title with its symbol before it, on one line (elided when narrow): the heading of the
/// page's sections and tiles. The glyph is as tall as the font's size. Main thread only.
class SymbolLabel : public QWidget {
public:
    SymbolLabel(QString title, QString symbol, QFont font, controls::DynamicColor color, QWidget* parent = nullptr);

    const QString& title() const { return m_title; }
    const QString& symbol() const { return m_symbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double glyphSize() const;
    double gap() const;

    QString m_title;
    QString m_symbol;
    QFont m_font;
    controls::DynamicColor m_color;
};

} // namespace profile
