#pragma once

#include <QLabel>

namespace controls {

/// Quiet text: the label colour at half strength (times `opacity`) in the appearance it is drawn
/// in, kept current through `bindSecondaryText`.
class SecondaryLabel final : public QLabel {
public:
    explicit SecondaryLabel(const QString& text = {}, double opacity = 1, QWidget* parent = nullptr);
};

} // namespace controls
