#include "controls/ReduceMotion.h"

#include <QString>
#include <QtGlobal>

namespace controls {
namespace {

bool g_setting = false;

} // namespace

bool reduceMotion()
{
    return g_setting || qEnvironmentVariable("VELLOMARINE_REDUCE_MOTION") == QLatin1String("1");
}

void setReduceMotionSetting(bool on)
{
    g_setting = on;
}

} // namespace controls
