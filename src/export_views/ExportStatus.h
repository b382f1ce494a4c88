#pragma once

#include "controls/AnimatedValue.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace controls {
class ChargeBar;
class FlatButton;
class TouchButton;
}
namespace exporting {
class Exporter;
}
namespace library {
class Notice;
}

namespace export_views {

class Breathing;
class StatusPillRow;

/// The export's pill at the bottom of the main window. While a run goes on: a breathing bolt,
/// the charge bar, "Exporting 3 of 5" and Stop. After it: a mark (the landing bolt on success,
/// a stop mark when stopped, an orange warning on failures), a one-line summary whose tooltip
/// lists every failure, "Show in File Manager" and a close button. A run that could try no photo
/// at all says so ("None of 5 photos exported") with its reason on the pill itself. The folder
/// is offered only while it is there: never for one that could not be made or went away. A
/// summary without failures goes away by itself 12 s after it appeared; one with failures stays
/// until closed. Its holder lays it over the window's whole width; it takes clicks only on its
/// pill.
///
/// It only observes the exporter, and writes two things into it: Stop cancels the current run,
/// closing forgets the finished folder. A folder no file manager opens is told in `notice`.
/// Main thread only; the exporter and the notice must outlive it.
class ExportStatus final : public QWidget {
    Q_OBJECT
public:
    enum class Shown { nothing, progress, result };
    static constexpr double kAutoDismissSeconds = 12;
    /// How far below its place a pill starts and ends; the widget's height includes it.
    static constexpr double kEntryDropPoints = 8;

    ExportStatus(exporting::Exporter& exporter, library::Notice& notice, QWidget* parent = nullptr);
    ~ExportStatus() override;

    /// Opens a folder in the file manager, true when one took it; for tests.
    void setFolderOpener(std::function<bool(const QString&)> opener) { m_openFolder = std::move(opener); }

    Shown shown() const { return m_shown; }
    /// The progress or summary line shown now.
    QString text() const;
    QString textToolTip() const;
    /// Why the run could try no photo, as the pill shows it beside the summary (trimmed in the
    /// middle when long, whole in its tooltip); hidden otherwise.
    const QLabel& reasonLabel() const { return *m_reason; }
    /// The symbol of the result's mark ("stop.circle", "exclamationmark.triangle.fill"), empty
    /// for the success mark.
    QString markSymbol() const { return m_markSymbol; }
    controls::FlatButton& stopButton() { return *m_stop; }
    controls::FlatButton& showFolderButton() { return *m_showFolder; }
    controls::TouchButton& closeButton() { return *m_close; }

    /// ExportStatus.stop: asks the current run to end.
    void stop();
    /// ExportStatus.dismiss: forgets the finished folder, which removes the result.
    void dismiss();

    QSize sizeHint() const override;

Q_SIGNALS:
    /// The widget was shown or hidden, or its size hint changed: its holder places it again.
    void placeChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildProgressPill();
    void buildResultPill();
    void refresh();
    void refreshProgress();
    void refreshResult();
    /// The result pill's text again, when it is the pill on show.
    void refreshShownResult();
    void showReason(const QString& reason);
    void showFinishedFolder();
    void scheduleAutoDismiss();
    void placePill();

    exporting::Exporter& m_exporter;
    library::Notice& m_notice;
    std::function<bool(const QString&)> m_openFolder;
    Shown m_shown = Shown::nothing;
    StatusPillRow* m_progress = nullptr;
    Breathing* m_breathing = nullptr;
    controls::ChargeBar* m_bar = nullptr;
    QLabel* m_progressText = nullptr;
    controls::FlatButton* m_stop = nullptr;
    StatusPillRow* m_result = nullptr;
    QPointer<QWidget> m_mark;
    QString m_markSymbol;
    QLabel* m_summary = nullptr;
    QLabel* m_reason = nullptr;
    controls::FlatButton* m_showFolder = nullptr;
    controls::TouchButton* m_close = nullptr;
    controls::AnimatedValue m_presence;
    std::uint64_t m_dismissToken = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

} // namespace export_views
