#include "profile/IconChooserAnchor.h"

#include "controls/PopoverPresenter.h"
#include "profile/IconChooser.h"

#include <QAbstractButton>
#include <QMouseEvent>

namespace profile {

namespace {

/// Remembers the release that is being handled, so the click it makes can tell the popover.
class ReleaseWatch final : public QObject {
public:
    using QObject::QObject;
    const QMouseEvent* release = nullptr;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        release = event->type() == QEvent::MouseButtonRelease ? static_cast<QMouseEvent*>(event) : nullptr;
        return false;
    }
};

} // namespace

void attachIconChooser(QAbstractButton& button, Profile& profile)
{
    auto* watch = new ReleaseWatch(&button);
    button.installEventFilter(watch);
    QObject::connect(&button, &QAbstractButton::clicked, watch, [&button, &profile, watch] {
        // Made at the first click, when the button surely sits in its window: the popover lies
        // over that window.
        auto* presenter = button.findChild<controls::PopoverPresenter*>(QString(), Qt::FindDirectChildrenOnly);
        if (!presenter)
            presenter = new controls::PopoverPresenter(button, controls::PopoverEdge::below,
                                                       [&profile] { return new IconChooser(profile); });
        presenter->setPresented(true, watch->release);
    });
}

} // namespace profile
