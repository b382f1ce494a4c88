#pragma once

#include <QLabel>

namespace controls {

/// Quiet text: the label colour at half strength (times `opacity`), in the appearance of its
/// parent, taken anew whenever the palette changes or the label moves, so that an appearance
/// switch never leaves it in the other appearance's colour (a colour set once on a label stays).
class SecondaryLabel final : public QLabel {
public:
    explicit SecondaryLabel(const QString& text = {}, double opacity = 1, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void follow();

    double m_opacity;
};

} // namespace controls
