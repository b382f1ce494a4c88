#pragma once

#include <QApplication>

#include <memory>

namespace app {

/// Makes the windowed program's application object. Where no window can open (no display, a
/// display that does not answer, no platform plugin) Qt would abort with a page of advice; this
/// prints one line to standard error instead, naming the cause, and ends the process with status
/// 1. Messages Qt logs while it connects reach the usual handler afterwards when all went well.
///
/// Main thread, once, before any other Qt GUI object. `argc` must outlive the application.
std::unique_ptr<QApplication> openWindowSystem(int& argc, char** argv);

} // namespace app
