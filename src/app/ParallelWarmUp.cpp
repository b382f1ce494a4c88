#include "app/ParallelWarmUp.h"

#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

namespace app {

std::thread warmUpParallelWork()
{
    return std::thread([] {
        // One empty task per core asks the scheduler for all its workers.
        tbb::parallel_for(0, tbb::this_task_arena::max_concurrency(), [](int) {});
    });
}

} // namespace app
