#pragma once

#include <QString>

// Text bound for a terminal. File names and tool output may hold newlines,
// escape sequences or direction overrides that would forge lines or colours;
// these functions make every such character visible instead.
namespace terminal_text {

// A path as is when every character is printable; otherwise quoted in the
// shell's $'...' form with each unprintable character as an escape, so the
// printed text can be pasted back into a shell.
QString path(const QString& path);

// A message: unprintable characters become escapes (\x1b, \u202e); line
// breaks stay when `keep_lines` is true.
QString message(const QString& text, bool keep_lines = false);

}  // namespace terminal_text
