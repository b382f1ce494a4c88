/*
 * Builds the two steps of the welcome card and the label and layout helpers they share. The steps
 * keep no name or icon of their own: typing goes into the profile, whose signals then refresh the
 * titles, the field and the avatars of both steps, the hidden one included. The buttons that end a
 * step only tell the profile so; turning or closing the card is left to those who listen to it.
 * Each constructor makes its title empty and calls showName last, once the widgets it writes to
 * exist.
 */
#include "profile/WelcomeSteps.h"

#include "controls/DefaultButton.h"
#include "controls/FlatButton.h"
#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/SecondaryLabel.h"
#include "profile/Avatar.h"
#include "profile/AvatarPicker.h"
#include "profile/IconChooserAnchor.h"
#include "profile/IconKeyGrid.h"
#include "profile/Profile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace profile {

namespace {

// With 24 pt of padding on both sides, the rows have 420 - 48 = 372 pt, which is where the
// paragraphs wrap.
constexpr double kStepWidthPoints = 420;
constexpr double kPaddingPoints = 24;
constexpr double kRowSpacingPoints = 16;
constexpr double kAvatarPoints = 64;

// Gives a step its column and a fixed width; the height is left to the rows. The layout belongs to
// the step from the start, so callers only add to it.
QVBoxLayout* stepColumn(QWidget& step)
{
    auto* column = new QVBoxLayout(&step);
    const int padding = qRound(controls::points(kPaddingPoints));
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(qRound(controls::points(kRowSpacingPoints)));
    step.setFixedWidth(qRound(controls::points(kStepWidthPoints)));
    return column;
}

// The avatar is the connection's context object, so the connection ends with the avatar and the
// lambda cannot run on a deleted one. Each step has its own avatar, and both follow the profile,
// so the note step already shows the icon chosen in the ask step when the card turns.
Avatar* stepAvatar(Profile& profile, QWidget* parent)
{
    auto* avatar = new Avatar(profile.icon(), kAvatarPoints, parent);
    QObject::connect(&profile, &Profile::iconChanged, avatar,
                     [avatar, &profile] { avatar->setIcon(profile.icon(), /*animated=*/true); });
    return avatar;
}

// Word wrap lets the height follow the text at the step's width. Setting the alignment again keeps
// the lines centred but starts them at the top, should the label get more height than it needs.
QLabel* paragraph(const QString& text, QWidget* parent)
{
    auto* label = secondaryLabel(text, 12.5, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// The stretch pushes the two widgets to opposite ends. The row is returned without a parent; the
// addLayout call of the step's column takes it over.
QHBoxLayout* buttonRow(QWidget* leading, QWidget* trailing)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(leading);
    row->addStretch();
    row->addWidget(trailing);
    return row;
}

} // namespace

// Plain text matters because titles contain the typed name: a name such as "<b>Al</b>" is shown as
// typed, not read as markup. The size is set in whole pixels from scaled points, so text grows
// with the rest of the layout.
QLabel* welcomeLabel(const QString& text, double fontPoints, QFont::Weight weight, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(qRound(controls::points(fontPoints)));
    font.setWeight(weight);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// Sets only the size and leaves the weight alone. Sizes round to whole pixels: where a point is
// one pixel, 12.5 becomes 13.
QLabel* secondaryLabel(const QString& text, double fontPoints, QWidget* parent, double opacity)
{
    auto* label = new controls::SecondaryLabel(text, opacity, parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(qRound(controls::points(fontPoints)));
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

// The native frame and background are switched off because paintEvent draws its own; an opaque
// base colour would cover that fill when the line edit paints over it.
WelcomeNameField::WelcomeNameField(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("name"));
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    setPlaceholderText(QStringLiteral("Your first name"));
    QFont font = this->font();
    font.setPixelSize(qRound(controls::points(14)));
    setFont(font);
    // These text margins keep the text clear of the rounded outline, and the height below is
    // computed from them, so the two must change together.
    const int horizontal = qRound(controls::points(12));
    const int vertical = qRound(controls::points(8));
    setTextMargins(horizontal, vertical, horizontal, vertical);
    setAttribute(Qt::WA_TranslucentBackground);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    setPalette(palette);
    setFixedWidth(qRound(controls::points(260)));
    // One line of this font, the margins above and below, and 2 more pixels: a font 17 pixels high
    // with margins of 8 gives 17 + 16 + 2 = 35.
    setFixedHeight(QFontMetrics(font).height() + 2 * vertical + 2);
}

// Draws the fill and outline first and lets the line edit put text, placeholder and caret on top.
// The colour is resolved at each paint, so it fits the appearance of the moment.
void WelcomeNameField::paintEvent(QPaintEvent* event)
{
    {
        // This painter must be gone before the base class opens its own: a widget takes one
        // painter at a time. The inner block ends it.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor label = controls::labelColor().resolve(controls::appearanceOf(this));
        const double radius = controls::points(9);
        painter.setPen(Qt::NoPen);
        painter.setBrush(controls::withOpacity(label, 0.06));
        painter.drawRoundedRect(QRectF(rect()), radius, radius);
        painter.setPen(QPen(controls::withOpacity(label, hasFocus() ? 0.18 : 0.08), controls::points(1)));
        painter.setBrush(Qt::NoBrush);
        // Half the 1 pt pen, so the whole stroke falls inside the widget instead of being cut in
        // half at its edge.
        const double inset = controls::points(0.5);
        painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), radius, radius);
    }
    QLineEdit::paintEvent(event);
}

// The outline's strength depends on the focus, which the base class knows nothing about, so the
// whole field is repainted here and when the focus leaves.
void WelcomeNameField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    update();
}

void WelcomeNameField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    update();
}

WelcomeAskStep::WelcomeAskStep(Profile& profile, QWidget* parent) : QWidget(parent), m_profile(profile)
{
    setObjectName(QStringLiteral("ask-step"));
    auto* column = stepColumn(*this);
    // The avatar widget keeps room for its shadow: the rows below close up over it.
    const int shadowRoom = qRound(controls::points(avatarShadowMargin(kAvatarPoints)));
    m_avatar = stepAvatar(profile, this);
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    column->addSpacing(-shadowRoom);

    // A column of its own, so title and paragraph stand 4 pt apart instead of the 16 pt between
    // the step's rows.
    auto* greeting = new QVBoxLayout;
    greeting->setSpacing(qRound(controls::points(4)));
    m_title = welcomeLabel({}, 18, QFont::DemiBold, this);
    m_title->setObjectName(QStringLiteral("title"));
    greeting->addWidget(m_title);
    greeting->addWidget(paragraph(QStringLiteral("What should Vellomarine call you? Pick an icon too."), this));
    column->addLayout(greeting);

    m_name = new WelcomeNameField(this);
    m_name->setText(profile.name());
    // textEdited comes from the user's edits and not from setText, so showName can write to the
    // field without storing the name again.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_profile.setName(text); });
    column->addWidget(m_name, 0, Qt::AlignHCenter);

    auto* icons = new QHBoxLayout;
    icons->setSpacing(qRound(controls::points(8)));
    icons->addStretch();
    auto* picker = new AvatarPicker(profile, profile.welcomeIcons(), int(profile.welcomeIcons().size()), 30, this);
    // The grid works through its event filter, so no pointer is kept; as a child of the picker it
    // is deleted with it.
    new IconKeyGrid({picker}, picker);
    icons->addWidget(picker);
    auto* more = new controls::FlatButton(QStringLiteral("More…"), false, 10, this);
    more->setObjectName(QStringLiteral("more"));
    attachIconChooser(*more, profile);
    icons->addWidget(more);
    icons->addStretch();
    column->addLayout(icons);

    auto* skip = new controls::FlatButton(QStringLiteral("Skip"), false, 14, this);
    skip->setObjectName(QStringLiteral("skip"));
    auto* next = new controls::FlatButton(QStringLiteral("Continue"), true, 16, this);
    next->setObjectName(QStringLiteral("continue"));
    // Skip empties the name, and the resulting nameChanged clears the field and resets the title
    // through showName.
    connect(skip, &QAbstractButton::clicked, this, [this] { m_profile.finishWelcome(false); });
    connect(next, &QAbstractButton::clicked, this, [this] { m_profile.finishWelcome(true); });
    column->addLayout(buttonRow(skip, next));
    controls::setDefaultButton(*this, next);

    auto* footnote =
        secondaryLabel(QStringLiteral("Stays on this computer. Change it any time in Settings."), 10.5, this, 0.8);
    column->addWidget(footnote);

    connect(&profile, &Profile::nameChanged, this, &WelcomeAskStep::showName);
    showName();
}

// The title uses the trimmed name, the field the stored one. Typing "Al " greets with "Hi, Al!"
// while the field keeps its trailing space; Continue then stores "Al", and the field follows. A
// name of spaces alone gets the general welcome.
void WelcomeAskStep::showName()
{
    const QString name = m_profile.trimmedName();
    m_title->setText(name.isEmpty() ? QStringLiteral("Welcome to Vellomarine") : QStringLiteral("Hi, %1!").arg(name));
    // Only a change made elsewhere (Skip empties it) is written back: the field keeps its caret.
    if (m_name->text() != m_profile.name())
        m_name->setText(m_profile.name());
}

WelcomeNoteStep::WelcomeNoteStep(Profile& profile, std::function<void()> share, QWidget* parent)
    : QWidget(parent), m_profile(profile)
{
    setObjectName(QStringLiteral("note-step"));
    auto* column = stepColumn(*this);
    const int shadowRoom = qRound(controls::points(avatarShadowMargin(kAvatarPoints)));
    m_avatar = stepAvatar(profile, this);
    column->addWidget(m_avatar, 0, Qt::AlignHCenter);
    column->addSpacing(-shadowRoom);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(qRound(controls::points(10)));
    m_title = welcomeLabel({}, 18, QFont::DemiBold, this);
    m_title->setObjectName(QStringLiteral("title"));
    texts->addWidget(m_title);
    texts->addWidget(paragraph(
        QStringLiteral("Vellomarine is made by one photographer, for every photographer, and it's free for good. I work "
                       "on it as often as I can, and nothing shapes it more than hearing from the people who use it: "
                       "what feels right, what gets in your way, what you wish it could do."),
        this));
    texts->addWidget(paragraph(QStringLiteral("Whenever something comes to mind, Help › Send Feedback or an Idea… "
                                              "reaches me directly. I read every message."),
                               this));
    column->addLayout(texts);

    auto* shareButton = new controls::FlatButton(QStringLiteral("Share an idea"), false, 14, this);
    shareButton->setObjectName(QStringLiteral("share"));
    auto* start = new controls::FlatButton(QStringLiteral("Start"), true, 16, this);
    start->setObjectName(QStringLiteral("start"));
    // Calling an empty std::function throws, so `share` must hold something to run. The profile is
    // not told, and so the step stays.
    connect(shareButton, &QAbstractButton::clicked, this, [share = std::move(share)] { share(); });
    connect(start, &QAbstractButton::clicked, this, [this] { m_profile.endWelcome(); });
    column->addLayout(buttonRow(shareButton, start));
    controls::setDefaultButton(*this, start);

    connect(&profile, &Profile::nameChanged, this, &WelcomeNoteStep::showName);
    showName();
}

// Runs for hidden steps too. finishWelcome stores the trimmed or emptied name before it turns to
// the note, so the title is right by the time the card takes its picture.
void WelcomeNoteStep::showName()
{
    const QString name = m_profile.trimmedName();
    m_title->setText(name.isEmpty() ? QStringLiteral("Glad you're here.") : QStringLiteral("Glad you're here, %1.").arg(name));
}

} // namespace profile
