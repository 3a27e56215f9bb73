#pragma once

class QProcess;

// What a child process needs from the platform before it starts.
// Windows: CREATE_NO_WINDOW, so no console window flashes up.
// Elsewhere: the child starts with no blocked signals, whatever the calling
// thread blocks (the command-line tool blocks Ctrl+C in its threads), so a
// Ctrl+C to the process group reaches ffmpeg as it would from a shell.
void prepare_child(QProcess& process);
