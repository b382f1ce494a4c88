#pragma once

#include "controls/FlatButton.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

namespace profile {

class AvatarButton;
class Profile;

/// A quiet toolbar button showing one symbol in the 12 pt semibold size, centred in a square of
/// `sizePoints`. Main thread only.
class HeaderSymbolButton final : public controls::ToolbarQuietButton {
    Q_OBJECT
public:
    HeaderSymbolButton(const QString& symbol, double sizePoints, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    QFont labelFont() const override;
    QMarginsF labelPadding() const override;

private:
    double m_size;
};

/// The top row of the profile card: the avatar (a click opens the icon chooser below it), the
/// greeting with the first name, the pencil that shows or hides the name field, the line with
/// today's date and the date of first use, and the close button. It reads and writes the shared
/// profile directly: every keystroke in the name field is the profile's name at once, untrimmed;
/// the greeting follows as it is typed. There is no cancel: however editing ends, what was typed
/// stays.
///
/// Return in the field ends editing; so does Escape (which then goes no further, so a second
/// Escape is needed to close the page). Dates are spelt in English whatever the system
/// language. Main thread only; built afresh for every opening of the page, so editing and the
/// chooser start closed.
class ProfileHeader final : public QWidget {
    Q_OBJECT
public:
    ProfileHeader(Profile& profile, std::function<void()> close, QWidget* parent = nullptr);

    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);

    AvatarButton* avatarButton() const { return m_avatar; }
    QAbstractButton* pencilButton() const { return m_pencil; }
    QAbstractButton* closeButton() const { return m_close; }
    QLineEdit* nameField() const { return m_nameField; }
    QLabel* greetingLabel() const { return m_greeting; }
    QLabel* sinceLabel() const { return m_since; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLayout();
    void showName();

    Profile& m_profile;
    std::function<void()> m_closeAction;
    bool m_editing = false;
    AvatarButton* m_avatar = nullptr;
    QLabel* m_greeting = nullptr;
    QLabel* m_since = nullptr;
    QWidget* m_fieldRow = nullptr;
    QLineEdit* m_nameField = nullptr;
    HeaderSymbolButton* m_pencil = nullptr;
    HeaderSymbolButton* m_close = nullptr;
};

} // namespace profile
