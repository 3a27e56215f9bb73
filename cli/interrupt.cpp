/*
 * Turns the first SIGINT or SIGTERM into a cancelled token and lets a second one end the process.
 * Off Windows, install blocks both signals and a detached thread collects them with sigwait; on
 * Windows a signal handler does the work. Both paths share first_signal, which also feeds the exit
 * status.
 */
#include "interrupt.h"

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#ifndef Q_OS_WIN
#include <pthread.h>
#endif

namespace interrupt {

namespace {

CancelToken cancel_token;
std::atomic<int> first_signal{0};

void record(int sig)
{
    int none = 0;
    // Only 0 is replaced, so a later signal never overwrites the first.
    first_signal.compare_exchange_strong(none, sig);
    cancel_token.cancel();
}

#ifndef Q_OS_WIN
sigset_t watched()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

[[noreturn]] void end_now(int sig)
{
    std::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    // The signal is blocked in this thread, so raise alone would leave it pending. Once unblocked,
    // the default action applies.
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(sig);
    std::_Exit(128 + sig);  // not reached: the default action ends the process
}

void watch()
{
    const sigset_t set = watched();
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0)
            continue;
        if (first_signal.load() != 0)
            end_now(sig);
        record(sig);
        static const char notice[] = "orvane-cli: 正在取消…（再按一次 Ctrl+C 立即退出）\n";
        std::fputs(notice, stderr);
        std::fflush(stderr);
    }
}
#else
extern "C" void on_signal(int sig)
{
    if (first_signal.load() != 0) {
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    record(sig);
    // The Windows C runtime resets the handler to the default before calling it, so it is set
    // again.
    std::signal(sig, on_signal);
}
#endif

}  // namespace

void install()
{
#ifndef Q_OS_WIN
    const sigset_t set = watched();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(watch).detach();
#else
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
#endif
}

const CancelToken* token() { return &cancel_token; }

int received()
{
    if (const int sig = first_signal.load())
        return sig;
#ifndef Q_OS_WIN
    sigset_t pending;
    sigemptyset(&pending);
    if (sigpending(&pending) == 0) {
        // With both pending, SIGINT is reported.
        for (const int sig : {SIGINT, SIGTERM}) {
            if (sigismember(&pending, sig))
                return sig;
        }
    }
#endif
    return 0;
}

int exit_status()
{
    // Called once something says a signal came (a job ended cancelled). A
    // signal already taken by the watcher but not yet recorded is a matter of
    // moments.
    constexpr int WAIT_STEPS = 200;
    // Waits at most 200 * 10 ms = 2 s, then assumes SIGINT, which gives 130.
    int sig = received();
    for (int i = 0; sig == 0 && i < WAIT_STEPS; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sig = received();
    }
    return 128 + (sig != 0 ? sig : SIGINT);
}

}  // namespace interrupt
