/*
 * Shows a message and clears it later, unless another has replaced it.
 */
#include "library/Notice.h"

#include "platform/MainQueue.h"

#include <QPointer>

namespace library {

void Notice::show(const QString& text, Kind kind)
{
    // A second call makes this 2, so the first timer, holding 1, does nothing.
    const int generation = ++m_shown;
    m_text = text;
    m_kind = kind;
    Q_EMIT textChanged();
    platform::mainQueue().after(kShownSeconds, [self = QPointer<Notice>(this), generation] {
        if (!self || self->m_shown != generation)
            return;
        self->m_text.reset();
        Q_EMIT self->textChanged();
    });
}

} // namespace library
