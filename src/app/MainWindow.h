#pragma once

#include <QMainWindow>

namespace app {

/// The one main window: sidebar, grid or editor, and inspector as they arrive. Main thread only.
class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_appeared = false;
};

} // namespace app
