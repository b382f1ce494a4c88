#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace profile {

/// The headline of `FocalBands`: "50 mm" large, then "your favourite focal length", both on
/// one baseline, 6 pt apart. Hidden while there is no length. Main thread only.
class FocalHeadline : public QWidget {
public:
    explicit FocalHeadline(QWidget* parent = nullptr);

    /// "50 mm", or none to hide the line.
    void setLength(std::optional<QString> length);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> m_length;
};

} // namespace profile
