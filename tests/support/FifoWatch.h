#pragma once

#include <filesystem>
#include <functional>

namespace testing_support {

/// Makes a FIFO at `fifo` and runs `call` while a watcher thread notes whether anything opens
/// the FIFO for reading. A reader that would wait for a writer is let through at once (it then
/// reads an empty stream), so a faulty reader fails the test instead of hanging it. Returns true
/// when the FIFO was opened for reading during `call`.
bool callOpensFifo(const std::filesystem::path& fifo, const std::function<void()>& call);

} // namespace testing_support
