/*
 * Adapts the library's slider key mapping to Qt events and builds the translated texts that name
 * those keys. Claiming a key and handling it use the same mapping, so the two cannot disagree.
 */
#include "controls/SliderKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace controls {

namespace {

QString keyText(int key)
{
    return QKeySequence(key).toString(QKeySequence::NativeText);
}

QString tr(const char* text)
{
    return QCoreApplication::translate("SliderKeys", text);
}

} // namespace

library::SliderKey sliderKeyOf(const QKeyEvent& event)
{
    return library::sliderKeyOf(event.key(), event.modifiers());
}

bool keepSliderKey(QEvent& event)
{
    if (event.type() != QEvent::ShortcutOverride)
        return false;
    // The cast is valid only after the type check above: Qt sends ShortcutOverride as a QKeyEvent.
    if (sliderKeyOf(static_cast<QKeyEvent&>(event)) == library::SliderKey::none)
        return false;
    event.accept();
    return true;
}

QString sliderKeysDescription(bool resets, const QString& typedEntry)
{
    QString text = tr("Arrow keys step, %1 and %2 take large steps, %3 and %4 go to the ends")
                       .arg(keyText(Qt::Key_PageUp), keyText(Qt::Key_PageDown), keyText(Qt::Key_Home),
                            keyText(Qt::Key_End));
    if (resets)
        text += tr(", %1 resets").arg(keyText(Qt::Key_Delete));
    // The two-argument arg() fills both places in one pass, so a percent sign inside typedEntry is
    // not substituted again.
    if (!typedEntry.isEmpty())
        text += tr(", %1 enters %2").arg(typedEntryKeyText(), typedEntry);
    return text + QLatin1Char('.');
}

QString sliderResetToolTip()
{
    return tr("Double-click or press %1 to reset").arg(keyText(Qt::Key_Delete));
}

QString typedEntryKeyText()
{
    return keyText(Qt::Key_F2);
}

} // namespace controls
