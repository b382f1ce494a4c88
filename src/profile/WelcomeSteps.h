#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>

class QLabel;

namespace profile {

class Avatar;
class Profile;

/// The welcome's name field: centred 14 pt text on a faint rounded fill, its outline stronger
/// while it has the focus; 260 pt wide. Main thread only.
class WelcomeNameField final : public QLineEdit {
    Q_OBJECT
public:
    explicit WelcomeNameField(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

/// The ask step: avatar, greeting (by name as it is typed), name field, the welcome's icon row
/// with "More…" (the whole catalogue in a popover), "Skip" and "Continue", and the footnote.
/// Typing stores each text in the profile; the buttons end the step through the profile.
class WelcomeAskStep final : public QWidget {
    Q_OBJECT
public:
    WelcomeAskStep(Profile& profile, QWidget* parent);
    WelcomeNameField* nameField() const { return m_name; }

private:
    void showName();

    Profile& m_profile;
    Avatar* m_avatar;
    QLabel* m_title;
    WelcomeNameField* m_name;
};

/// The maker's note: avatar, "Glad you're here", two paragraphs, "Share an idea" (runs `share`;
/// the welcome stays) and "Start" (ends the welcome).
class WelcomeNoteStep final : public QWidget {
    Q_OBJECT
public:
    WelcomeNoteStep(Profile& profile, std::function<void()> share, QWidget* parent);
    void showName();

private:
    Profile& m_profile;
    Avatar* m_avatar;
    QLabel* m_title;
};

/// Label helper of the welcome and the chooser: plain text in the system font at `fontPoints`,
/// centred.
QLabel* welcomeLabel(const QString& text, double fontPoints, QFont::Weight weight, QWidget* parent);
/// The same in the secondary text colour (at `opacity` of it), following appearance changes.
QLabel* secondaryLabel(const QString& text, double fontPoints, QWidget* parent, double opacity = 1.0);

} // namespace profile
