#include "editor/AdjustmentsModel.h"

namespace editor {

void AdjustmentsModel::setValue(core::Adjustments value)
{
    core::Adjustments old = std::exchange(m_value, std::move(value));
    Q_EMIT valueChanged();
    valueDidSet(old);
}

void AdjustmentsModel::setValueSilently(core::Adjustments value)
{
    m_silent = true;
    setValue(std::move(value));
    m_silent = false;
}

void AdjustmentsModel::valueDidSet(const core::Adjustments& old)
{
    if (m_value == old || m_silent || !m_onChange)
        return;
    // A copy: the handler may assign again (undo of a mask change repairs the selection).
    const core::Adjustments current = m_value;
    m_onChange(current);
}

} // namespace editor
