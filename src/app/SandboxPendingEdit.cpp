/*
 * Leaves the program with one unsaved edit by polling from a timer. Ticks first wait for a loaded,
 * fully indexed, non-empty library and open its first photo, then wait for the editor to hold a
 * photo, and the last one changes it and stops the timer.
 */
#include "app/SandboxPendingEdit.h"

#include "core/TypedNumber.h"
#include "core/settings/RunMode.h"
#include "editor/LibraryEditor.h"
#include "library/LibraryStore.h"

#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace app {

void startSandboxPendingEdit(library::LibraryStore& library)
{
    const char* exposure = std::getenv("VELLOMARINE_TEST_PENDING_EDIT");
    if (!exposure || !core::sandboxRoot())
        return;
    // atof would follow the desktop's language, which Qt makes the process locale.
    const double value = core::readTypedNumber(QString::fromLocal8Bit(exposure).trimmed()).value_or(0);
    auto* poll = new QTimer(&library);
    QObject::connect(poll, &QTimer::timeout, poll, [&library, poll, value, opened = false]() mutable {
        if (!opened) {
            if (library.isLoading() || !library.indexingFolders().empty() || library.visible().empty())
                return;
            library.openInEditor(library.visible().front());
            opened = true;
            return;
        }
        auto* editor = editor::LibraryEditor::modelOf(library);
        if (!editor || !editor->photo())
            return;
        poll->stop();
        // Deletion is deferred because this lambda is running from the timer's own signal.
        poll->deleteLater();
        core::Adjustments recipe = editor->adjust().value();
        // Sets the exposure outright and leaves the rest of the recipe alone; unreadable text
        // gives 0.
        recipe.exposure = value;
        editor->adjust().setValue(recipe);
        std::printf("pending edit\n");
        // Piped output is buffered, so a waiting reader would not see the line without this flush.
        std::fflush(stdout);
    });
    poll->start(20);
}

} // namespace app
