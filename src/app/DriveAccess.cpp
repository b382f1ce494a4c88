#include "app/DriveAccess.h"

namespace app {

DriveAccess& DriveAccess::shared()
{
    static DriveAccess* const instance = new DriveAccess;
    return *instance;
}

void DriveAccess::checkDrives()
{
    // Counted so the root view's order of first-appearance steps can be observed.
    ++m_checks;
}

} // namespace app
