#include "editor/MaskState.h"

namespace editor {

void MaskState::setSelected(std::optional<core::Uuid> mask)
{
    if (m_selected == mask)
        return;
    m_selected = std::move(mask);
    Q_EMIT selectedChanged();
}

void MaskState::setComponent(std::optional<core::Uuid> shape)
{
    if (m_component == shape)
        return;
    m_component = std::move(shape);
    Q_EMIT componentChanged();
}

} // namespace editor
