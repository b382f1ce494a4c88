#pragma once

#include "library/Notice.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace library {

/// The kinds of program a command hands something to: a folder or files to show, a web address.
enum class HandOffTarget { fileManager, webBrowser };

/// What the user reads when no program of `target`'s kind took what a command handed over (none
/// is installed, or it would not start): "No file manager could be opened".
QString notOpenedText(HandOffTarget target);

/// Says so in `notice`, as a warning, unless `opened`: a command that opened nothing never ends
/// in silence. Main thread.
void reportHandOff(bool opened, HandOffTarget target, Notice& notice);

/// For views that hand things over but know no notice of their own: shows each text given as a
/// warning in `notice`, while `notice` lives. Main thread.
std::function<void(const QString&)> warningsIn(Notice& notice);

} // namespace library
