#pragma once

#include "controls/AnimatedValue.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace library {
class Notice;
}

namespace controls {

/// Shows the library's current notice ("Adjustments copied") as a status pill with a green
/// check mark, or an orange warning triangle for something that could not be done; draws
/// nothing (and is hidden) while there is none. It comes in sliding up 6 pt while fading in
/// over 0.18 s and leaves the same way; clicks pass through it. The text is outside input, drawn
/// as plain text. Main thread only; observes the notice, which must outlive it or be a QObject
/// that goes first (a destroyed notice reads as no text).
class NoticePill : public QWidget {
    Q_OBJECT
public:
    explicit NoticePill(library::Notice& notice, QWidget* parent = nullptr);

    /// The text being shown (kept while the pill fades out); empty when none.
    QString shownText() const { return m_text; }
    /// True while the notice has a text.
    bool isPresenting() const { return m_presenting; }
    /// Whether the text shown is a warning.
    bool showsWarning() const { return m_warning; }
    double presence() const { return m_presence.value(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void onTextChanged();
    void clearText();

    QPointer<library::Notice> m_notice;
    QString m_text;
    bool m_warning = false; ///< the shown text's kind, kept while it fades out
    bool m_presenting = false;
    AnimatedValue m_presence;
};

} // namespace controls
