#pragma once

#include <QLoggingCategory>

namespace core {

/// Log category of the settings store and the run-mode choice ("vellomarine.settings").
Q_DECLARE_LOGGING_CATEGORY(lcSettings)

} // namespace core
