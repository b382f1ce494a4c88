/*
 * Turns a failed hand-off to another program into a warning, either at once from its result or
 * later through a function the caller keeps.
 */
#include "library/HandOff.h"

namespace library {

QString notOpenedText(HandOffTarget target)
{
    switch (target) {
    case HandOffTarget::fileManager: return QStringLiteral("No file manager could be opened");
    case HandOffTarget::webBrowser: return QStringLiteral("No web browser could be opened");
    }
    return {};
}

std::function<void(const QString&)> warningsIn(Notice& notice)
{
    // The QPointer becomes null when the notice is destroyed, so a call after that does nothing.
    return [notice = QPointer<Notice>(&notice)](const QString& text) {
        if (notice)
            notice->show(text, Notice::Kind::warning);
    };
}

void reportHandOff(bool opened, HandOffTarget target, Notice& notice)
{
    if (!opened)
        notice.show(notOpenedText(target), Notice::Kind::warning);
}

} // namespace library
