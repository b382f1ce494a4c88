#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace library {

/// A short message shown in a pill over the window ("Adjustments copied"), which clears itself
/// `kShownSeconds` after it was shown unless a newer one came meanwhile. Main thread only; the
/// delay runs on the main queue's clock, so tests move it with virtual time.
class Notice final : public QObject {
    Q_OBJECT
public:
    static constexpr double kShownSeconds = 1.6;

    explicit Notice(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<QString>& text() const { return m_text; }
    int shown() const { return m_shown; }

    void show(const QString& text);

Q_SIGNALS:
    void textChanged();

private:
    std::optional<QString> m_text;
    int m_shown = 0;
};

} // namespace library
