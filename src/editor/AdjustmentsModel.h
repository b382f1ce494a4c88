#pragma once

#include "core/Adjustments.h"

#include <QObject>

#include <functional>

namespace editor {

/// The recipe of the open photo as the editor shows it. Views observe `valueChanged`, sent on
/// every assignment, equal or not; `onChange` (the editor's change handler) runs only when an
/// ordinary assignment really changed the recipe. A silent assignment, used when another photo
/// is shown, updates views without running the handler.
///
/// Main thread only; owned by the editor model for its whole life.
class AdjustmentsModel final : public QObject {
    Q_OBJECT
public:
    using ChangeHandler = std::function<void(const core::Adjustments&)>;

    const core::Adjustments& value() const { return m_value; }
    void setValue(core::Adjustments value);
    /// Assigns without calling `onChange`; observers still see the new value.
    void setValueSilently(core::Adjustments value);

    bool isSilent() const { return m_silent; }
    void setSilent(bool silent) { m_silent = silent; }
    void setOnChange(ChangeHandler handler) { m_onChange = std::move(handler); }

Q_SIGNALS:
    void valueChanged();

private:
    void valueDidSet(const core::Adjustments& old);

    core::Adjustments m_value;
    ChangeHandler m_onChange;
    bool m_silent = false;
};

} // namespace editor
