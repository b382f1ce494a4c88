#pragma once

#include <QString>
#include <QWidget>

#include <optional>

namespace controls {
class WrappedText;
}

namespace profile {

class SymbolLabel;

/// A titled box of the profile page: the title with its symbol, an optional one-line insight
/// (wrapping as far as it needs) and any content below, 12 pt apart, padded by 18 pt, on a
/// faintly tinted and outlined rounded rectangle. Takes the full width offered; extra height
/// stays below the content. Owns `content`. Main thread only.
class StatSection : public QWidget {
public:
    StatSection(QString title, QString symbol, std::optional<QString> insight, QWidget* content,
                QWidget* parent = nullptr);

    /// Shows `insight` under the title, or nothing when there is none.
    void setInsight(const std::optional<QString>& insight);
    std::optional<QString> insight() const;
    QWidget* content() const { return m_content; }
    const SymbolLabel& titleLabel() const { return *m_title; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolLabel* m_title;
    controls::WrappedText* m_insight;
    QWidget* m_content;
};

} // namespace profile
