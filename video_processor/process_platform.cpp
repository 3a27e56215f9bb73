#include "process_platform.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>

void hide_console_window(QProcess& process)
{
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
}
#else
void hide_console_window(QProcess&) {}
#endif
