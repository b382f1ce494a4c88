#include "editor/HistogramModel.h"

namespace editor {

// Both fields publish on every assignment: the histogram view redraws per frame.
void HistogramModel::setBins(std::vector<float> bins)
{
    m_bins = std::move(bins);
    Q_EMIT binsChanged();
}

void HistogramModel::setClipped(const Clipped& clipped)
{
    m_clipped = clipped;
    Q_EMIT clippedChanged();
}

} // namespace editor
