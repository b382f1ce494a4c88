#pragma once

#include "controls/AnimatedValue.h"
#include "profile/stats/StatsPeriod.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace controls {
class WrappedText;
}

namespace profile {

class CountingText;
class SymbolLabel;

/// One count of the selected period in large figures, titled, with a small line under it that
/// compares the count with the interval before or carries a note (`tileSmallLine`).
///
/// Lays itself out: 16 pt padding, a column of title, count and at most two lines of small
/// text, at least 118 pt high. It takes the width and the height it is offered, so tiles in one
/// row share the tallest one's height. Main thread only.
class StatTile : public QWidget {
public:
    static constexpr int kMinimumHeight = 118;

    StatTile(QString title, QString symbol, std::int64_t value, std::optional<std::int64_t> before,
             StatsPeriod period, std::optional<QString> note, QWidget* parent = nullptr);

    /// Updates the figures in place: the count counts to `value` with `motion`; the small line
    /// changes at once.
    void setValues(std::int64_t value, std::optional<std::int64_t> before, StatsPeriod period,
                   std::optional<QString> note, const controls::Motion& motion);

    std::int64_t value() const { return m_value; }
    const CountingText& count() const { return *m_count; }
    const controls::WrappedText& smallLine() const { return *m_line; }

    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t m_value;
    SymbolLabel* m_title;
    CountingText* m_count;
    controls::WrappedText* m_line;
};

} // namespace profile
