// One libFuzzer program per target. This file is compiled once for them all; each program's
// own one-line source names its target (fuzz/CMakeLists.txt).
#include "fuzz/bodies/FuzzTargets.h"

#include <QtGlobal>

#include <tbb/global_control.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

extern const char* const vellomarineFuzzTarget;

namespace {

const fuzzing::FuzzTarget* g_target = nullptr;

void dropMessage(QtMsgType, const QMessageLogContext&, const QString&)
{
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_target = fuzzing::findFuzzTarget(vellomarineFuzzTarget);
    if (!g_target) {
        std::fprintf(stderr, "no fuzz target called %s\n", vellomarineFuzzTarget);
        std::exit(2);
    }
    // Every rejected input is logged by the readers; at thousands of inputs a second the log
    // would cost more than the reading.
    qInstallMessageHandler(dropMessage);
    // One worker: pixel loops run inline, so a report's stack shows the caller and runs replay alike.
    static const auto serial =
        std::make_unique<tbb::global_control>(tbb::global_control::max_allowed_parallelism, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    return g_target->body(data, size);
}
