/*
 * Builds the card's top row and ties it to the shared profile in both directions. Typing goes into
 * the profile, and the profile's `nameChanged` runs `showName`, which renews the greeting and
 * touches the field only when its text differs. The pencil, Return and Escape all go through
 * `setEditing`, which keeps the flag, the field's visibility and the focus in step.
 */
#include "profile/page/ProfileHeader.h"

#include "controls/FocusRing.h"
#include "controls/Points.h"
#include "core/Date.h"
#include "platform/Clock.h"
#include "profile/Avatar.h"
#include "profile/Greeting.h"
#include "profile/IconChooserAnchor.h"
#include "profile/Profile.h"
#include "profile/WelcomeSteps.h"
#include "profile/page/PageLook.h"
#include "profile/stats/ProfileFormats.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace profile {

namespace {

constexpr double kHeaderAvatarPoints = 64;
constexpr double kPencilPoints = 24;
constexpr double kClosePoints = 28;
constexpr double kSymbolFontPoints = 12;
constexpr double kNameFieldWidthPoints = 200;

core::Date today()
{
    return core::Date{platform::wallSeconds()};
}

} // namespace

HeaderSymbolButton::HeaderSymbolButton(const QString& symbol, double sizePoints, QWidget* parent)
    : controls::ToolbarQuietButton({}, symbol, parent), m_size(sizePoints)
{
    // `m_size` is already set here, so the hint is final. The size is fixed, so a wide symbol
    // cannot stretch the square.
    setFixedSize(sizeHint());
}

QSize HeaderSymbolButton::sizeHint() const { return {px(m_size), px(m_size)}; }

QFont HeaderSymbolButton::labelFont() const
{
    QFont font = this->font();
    font.setPixelSize(px(kSymbolFontPoints));
    font.setWeight(QFont::DemiBold);
    return font;
}

// Halves the room the square leaves around the symbol: a side of 24 with content 14 wide gives (24
// − 14) / 2 = 5 left and right. Content larger than the square gets zero, never a negative
// padding.
QMarginsF HeaderSymbolButton::labelPadding() const
{
    const QSizeF content = labelContentSize();
    const double side = controls::points(m_size);
    const double horizontal = std::max(0.0, (side - content.width()) / 2);
    const double vertical = std::max(0.0, (side - content.height()) / 2);
    return {horizontal, vertical, horizontal, vertical};
}

// The profile is held by reference and must outlive the header. `close` must hold a callable,
// since the close button calls it without a test.
ProfileHeader::ProfileHeader(Profile& profile, std::function<void()> close, QWidget* parent)
    : QWidget(parent), m_profile(profile), m_closeAction(std::move(close))
{
    // Takes the focus back from the name field, so that keys still reach the page.
    setFocusPolicy(Qt::ClickFocus);
    setProperty(controls::kOwnFocusLookProperty, true);
    // Comes before the connections and `showName`, which use the avatar, the greeting and the name
    // field made in it.
    buildLayout();
    connect(&profile, &Profile::nameChanged, this, &ProfileHeader::showName);
    connect(&profile, &Profile::iconChanged, m_avatar, [this] { m_avatar->setIcon(m_profile.icon()); });
    showName();
}

void ProfileHeader::buildLayout()
{
    // The avatar widget keeps room for its shadow: the row's margins and spacing close up over it.
    const int shadowRoom = px(avatarShadowMargin(kHeaderAvatarPoints));
    auto* row = new QHBoxLayout(this);
    // Only the right margin stays whole, because the avatar sits at the left end of the row. With
    // a shadow room of 6, a left margin of 28 becomes 22 and a top margin of 22 becomes 16, so the
    // picture itself keeps its distance.
    row->setContentsMargins(px(28) - shadowRoom, px(22) - shadowRoom, px(28), px(22) - shadowRoom);
    row->setSpacing(px(16));

    m_avatar = new AvatarButton(m_profile.icon(), kHeaderAvatarPoints, this);
    m_avatar->setObjectName(QStringLiteral("avatar"));
    m_avatar->setToolTip(QStringLiteral("Choose your icon"));
    attachIconChooser(*m_avatar, m_profile);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    row->addSpacing(-shadowRoom);

    auto* column = new QVBoxLayout;
    column->setSpacing(px(4));
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(px(8));
    m_greeting = welcomeLabel({}, 24, QFont::DemiBold, this);
    m_greeting->setObjectName(QStringLiteral("greeting"));
    m_greeting->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    nameLine->addWidget(m_greeting);
    m_pencil = new HeaderSymbolButton(QStringLiteral("pencil"), kPencilPoints, this);
    m_pencil->setObjectName(QStringLiteral("pencil"));
    m_pencil->setToolTip(QStringLiteral("Change your name"));
    connect(m_pencil, &QAbstractButton::clicked, this, [this] { setEditing(!m_editing); });
    nameLine->addWidget(m_pencil, 0, Qt::AlignVCenter);
    nameLine->addStretch();
    column->addLayout(nameLine);

    // Both dates are written into the text once, while the header is built.
    const QString since = formatProfileDate(today(), QStringLiteral("EEEE d MMMM"))
                          + QStringLiteral(" · with Vellomarine since ")
                          + formatProfileDate(m_profile.since(), QStringLiteral("d MMMM yyyy"));
    m_since = secondaryLabel(since, 13, this);
    m_since->setObjectName(QStringLiteral("since"));
    m_since->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    column->addWidget(m_since);

    // The field and the gap of 6 above it share one widget, so hiding that widget takes the gap
    // away too.
    m_fieldRow = new QWidget(this);
    auto* fieldLayout = new QVBoxLayout(m_fieldRow);
    fieldLayout->setContentsMargins(0, px(6), 0, 0);
    m_nameField = new QLineEdit(m_profile.name(), m_fieldRow);
    m_nameField->setObjectName(QStringLiteral("name"));
    m_nameField->setPlaceholderText(QStringLiteral("Your first name"));
    m_nameField->setFixedWidth(px(kNameFieldWidthPoints));
    m_nameField->installEventFilter(this);
    // `textEdited` reports only the user's own edits. The `setText` in `showName` therefore does
    // not come back here as a new name.
    connect(m_nameField, &QLineEdit::textEdited, this, [this](const QString& text) { m_profile.setName(text); });
    connect(m_nameField, &QLineEdit::returnPressed, this, [this] { setEditing(false); });
    fieldLayout->addWidget(m_nameField, 0, Qt::AlignLeft);
    m_fieldRow->hide();
    column->addWidget(m_fieldRow);
    row->addLayout(column, 1);

    m_close = new HeaderSymbolButton(QStringLiteral("xmark"), kClosePoints, this);
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setToolTip(QStringLiteral("Close (Esc)"));
    connect(m_close, &QAbstractButton::clicked, this, [this] { m_closeAction(); });
    row->addWidget(m_close, 0, Qt::AlignVCenter);
}

void ProfileHeader::setEditing(bool editing)
{
    // A repeated call must not move the focus again.
    if (editing == m_editing)
        return;
    m_editing = editing;
    // The focus leaves the field before it hides, to the header, whose keys reach the page.
    if (!editing && m_nameField->hasFocus())
        setFocus(Qt::OtherFocusReason);
    // The row is shown before the field is given the focus, since a hidden widget cannot hold the
    // keyboard focus.
    m_fieldRow->setVisible(editing);
    if (editing)
        m_nameField->setFocus(Qt::OtherFocusReason);
}

// The greeting uses the trimmed name and the field the raw one: " Ada " is greeted as "Ada" while
// its spaces stay in the field. A name of spaces alone is greeted as no name at all.
void ProfileHeader::showName()
{
    const QString trimmed = m_profile.trimmedName();
    const auto name = trimmed.isEmpty() ? std::optional<QString>() : std::optional<QString>(trimmed);
    m_greeting->setText(greeting(name, platform::wallDateTime()));
    // Only a change made elsewhere is written back: the field keeps its caret while typing.
    if (m_nameField->text() != m_profile.name())
        m_nameField->setText(m_profile.name());
}

// Runs before the field handles its own events. Returning true ends the key press here; whatever
// is not Escape in the name field goes on as usual.
bool ProfileHeader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_nameField && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        setEditing(false);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace profile
