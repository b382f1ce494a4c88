#pragma once

#include "core/Uuid.h"

#include <QObject>

#include <optional>

namespace editor {

/// The mask selection of the editor: the selected mask and shape, either may be absent. Main
/// thread only; owned by the editor model. Each setter publishes a real change only.
class MaskState final : public QObject {
    Q_OBJECT
public:
    const std::optional<core::Uuid>& selected() const { return m_selected; }
    void setSelected(std::optional<core::Uuid> mask);
    const std::optional<core::Uuid>& component() const { return m_component; }
    void setComponent(std::optional<core::Uuid> shape);

Q_SIGNALS:
    void selectedChanged();
    void componentChanged();

private:
    std::optional<core::Uuid> m_selected;
    std::optional<core::Uuid> m_component;
};

} // namespace editor
