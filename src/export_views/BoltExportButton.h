#pragma once

#include "controls/ExportButton.h"

namespace controls {
class BoltIcon;
}

namespace export_views {

/// The sheet's Export button: the confirming button with a dark bolt before its title. Each time
/// the pointer enters it the bolt strikes once (`strikes` counts the entries). Main thread only.
class BoltExportButton final : public controls::ExportButton {
    Q_OBJECT
public:
    explicit BoltExportButton(const QString& title, QWidget* parent = nullptr);

    int strikes() const { return m_strikes; }
    controls::BoltIcon& bolt() { return *m_bolt; }

protected:
    QMarginsF labelPadding() const override;
    void enterEvent(QEnterEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    controls::BoltIcon* m_bolt;
    int m_strikes = 0;
};

} // namespace export_views
