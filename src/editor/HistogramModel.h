#pragma once

#include <QObject>

#include <array>
#include <vector>

namespace editor {

/// The histogram of the last frame the canvas drew, carried through exactly as the canvas's
/// histogram worker delivers it. Main thread only; owned by the editor model.
class HistogramModel final : public QObject {
    Q_OBJECT
public:
    using Clipped = std::array<float, 3>; ///< fraction of clipped pixels: red, green, blue

    const std::vector<float>& bins() const { return m_bins; }
    void setBins(std::vector<float> bins);
    const Clipped& clipped() const { return m_clipped; }
    void setClipped(const Clipped& clipped);

Q_SIGNALS:
    void binsChanged();
    void clippedChanged();

private:
    std::vector<float> m_bins;
    Clipped m_clipped{0, 0, 0};
};

} // namespace editor
