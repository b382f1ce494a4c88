#pragma once

namespace library {
class LibraryStore;
}

namespace app {

/// For the test suite's runs of the real program: in a sandbox run with
/// VELLOMARINE_TEST_PENDING_EDIT set, opens the first photo in the editor once the library has
/// loaded, raises its exposure by the value of that variable (as a slider does: the autosave is
/// still pending) and prints "pending edit" on stdout. Does nothing in any other run.
void startSandboxPendingEdit(library::LibraryStore& library);

} // namespace app
