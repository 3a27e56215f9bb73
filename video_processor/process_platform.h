#pragma once

class QProcess;

// Windows: the child gets CREATE_NO_WINDOW, so no console window flashes up.
// Elsewhere nothing changes.
void hide_console_window(QProcess& process);
