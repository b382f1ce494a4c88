#pragma once

#include "profile/stats/PeriodStats.h"

#include <QWidget>

namespace profile {

/// A style tag as a badge: its title on an accent-tinted capsule with a fine accent border, at
/// its natural size (never truncated or wrapped); hovering shows the tag's reason. Main thread only.
class StyleCapsule : public QWidget {
public:
    explicit StyleCapsule(const StyleTag& tag, QWidget* parent = nullptr);

    const StyleTag& tag() const { return m_tag; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StyleTag m_tag;
};

} // namespace profile
