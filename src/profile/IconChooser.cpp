#include "profile/IconChooser.h"

#include "controls/Palette.h"
#include "controls/Points.h"
#include "controls/QuietScrollBar.h"
#include "profile/Avatar.h"
#include "profile/AvatarPicker.h"
#include "profile/IconKeyGrid.h"
#include "profile/Profile.h"
#include "profile/WelcomeSteps.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace profile {

namespace {

constexpr double kWidthPoints = 368;
constexpr double kChooserPaddingPoints = 16;
constexpr double kCatalogueHeightPoints = 380;

QLabel* plainLabel(const QString& text, double fontPoints, QFont::Weight weight, bool secondary, QWidget* parent)
{
    QLabel* label = secondary ? secondaryLabel(text, fontPoints, parent) : welcomeLabel(text, fontPoints, weight, parent);
    QFont font = label->font();
    font.setWeight(weight);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft);
    return label;
}

QWidget* header(Profile& profile, Avatar*& avatar, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The avatar widget keeps room for its shadow; the gap is measured from the disc.
    const double margin = avatarShadowMargin(44);
    layout->setSpacing(qRound(controls::points(12 - margin)));
    avatar = new Avatar(profile.icon(), 44, row);
    QObject::connect(&profile, &Profile::iconChanged, avatar, [avatar, &profile] { avatar->setIcon(profile.icon()); });
    layout->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(qRound(controls::points(2)));
    texts->addStretch();
    texts->addWidget(plainLabel(QStringLiteral("Choose your icon"), 14, QFont::DemiBold, false, row));
    auto* line = plainLabel(QStringLiteral("It greets you, signs your profile and sits in the sidebar."), 11.5,
                            QFont::Normal, true, row);
    line->setWordWrap(true);
    texts->addWidget(line);
    texts->addStretch();
    layout->addLayout(texts, 1);
    return row;
}

QWidget* catalogue(Profile& profile, QWidget* parent)
{
    auto* list = new QWidget;
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, qRound(controls::points(4)), 0, qRound(controls::points(4)));
    layout->setSpacing(qRound(controls::points(14)));
    for (const IconCategory& category : profile.iconCategories()) {
        auto* group = new QVBoxLayout;
        group->setSpacing(qRound(controls::points(8)));
        group->addWidget(plainLabel(category.title, 11, QFont::DemiBold, true, parent));
        group->addWidget(new AvatarPicker(profile, category.symbols, 8, 36), 0, Qt::AlignLeft);
        layout->addLayout(group);
    }
    layout->addStretch();

    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(QStringLiteral("catalogue"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    controls::quietScrollBar(*scroll);
    scroll->setFixedHeight(qRound(controls::points(kCatalogueHeightPoints)));
    scroll->setAttribute(Qt::WA_TranslucentBackground);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(list);
    // The scroll area paints its widget's background by default; the panel's own shows through.
    list->setAutoFillBackground(false);
    return scroll;
}

} // namespace

IconChooser::IconChooser(Profile& profile, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("icon-chooser"));
    auto* layout = new QVBoxLayout(this);
    const int padding = qRound(controls::points(kChooserPaddingPoints));
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(qRound(controls::points(12)));
    layout->addWidget(header(profile, m_avatar, this));
    layout->addWidget(catalogue(profile, this));
    // Every category's cells are one grid for the keys: Tab reaches it once, the arrows cross
    // from one category to the next.
    new IconKeyGrid(pickers(), this);
    // Linux scroll bars take room beside the content rather than floating over it: the panel
    // widens by the bar so the eight columns keep their width.
    setFixedWidth(qRound(controls::points(kWidthPoints)) + style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

QList<AvatarPicker*> IconChooser::pickers() const { return findChildren<AvatarPicker*>(); }

} // namespace profile
