/*
 * Registers a platform-specific hook on a QProcess, which Qt applies while launching the child, so
 * prepare_child has to be called before start().
 */
#include "process_platform.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>

void prepare_child(QProcess& process)
{
    process.setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments* args) { args->flags |= CREATE_NO_WINDOW; });
}
#else
#include <signal.h>

void prepare_child(QProcess& process)
{
    process.setChildProcessModifier([] {
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
    });
}
#endif
