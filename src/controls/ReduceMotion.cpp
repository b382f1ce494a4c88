/*
 * Answers whether motion is reduced from three sources, any one of which is enough.
 */
#include "controls/ReduceMotion.h"

#include "core/settings/SettingsStore.h"

#include <QString>
#include <QtGlobal>

namespace controls {
namespace {

bool g_setting = false;
// Not owned; reduceMotion dereferences it, so it must be unbound before the store goes.
const core::SettingsStore* g_settings = nullptr;

} // namespace

bool reduceMotionForcedByEnvironment()
{
    // Only the exact text 1 counts; "true" does not.
    return qEnvironmentVariable("VELLOMARINE_REDUCE_MOTION") == QLatin1String("1");
}

bool reduceMotion()
{
    if (g_setting || reduceMotionForcedByEnvironment())
        return true;
    return g_settings && g_settings->boolean(kReduceMotionKey).value_or(false);
}

void bindReduceMotionSettings(const core::SettingsStore* settings)
{
    g_settings = settings;
}

const core::SettingsStore* boundReduceMotionSettings()
{
    return g_settings;
}

void setReduceMotionSetting(bool on)
{
    g_setting = on;
}

} // namespace controls
