#pragma once

#include "signin/shortcut.h"

#include <QString>

// Windows side of the desktop shortcut (shortcut_win.cpp).
namespace shortcut_platform {

// The "Desktop" value of the user's shell folders in the registry; empty when missing.
QString desktop_folder();

// Runs the command without a console window, standard input from the null
// device and both outputs dropped; waits for its end and ignores its status.
void run_hidden(const ShortcutCommand& command);

}  // namespace shortcut_platform
