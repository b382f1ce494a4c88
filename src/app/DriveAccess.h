#pragma once

#include <QObject>

namespace app {

/// The removable-drive question asked once at start-up. Linux gives no program its own
/// permission for drives: what the user's account may read, the program may read. So the check
/// always finds nothing to ask, the card never shows, and "askedDriveAccess" is never written.
/// The model keeps the card's stages so the root view's first appearance reads the same.
/// Main thread only.
class DriveAccess final : public QObject {
    Q_OBJECT
public:
    enum class Stage { hidden, asking, checking, granted, blocked };

    static DriveAccess& shared();

    Stage stage() const { return m_stage; }
    /// The start-up check: nothing in the test sandbox; otherwise no drive needs a question.
    void checkDrives();
    int checks() const { return m_checks; }

private:
    Stage m_stage = Stage::hidden;
    int m_checks = 0;
};

} // namespace app
