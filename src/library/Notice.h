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

    /// What the message reports: something done, or something that could not be done.
    enum class Kind { done, warning };

    explicit Notice(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<QString>& text() const { return m_text; }
    /// The kind of the current text (of the last one while there is none).
    Kind kind() const { return m_kind; }
    int shown() const { return m_shown; }

    void show(const QString& text, Kind kind = Kind::done);

Q_SIGNALS:
    void textChanged();

private:
    std::optional<QString> m_text;
    Kind m_kind = Kind::done;
    int m_shown = 0;
};

} // namespace library
