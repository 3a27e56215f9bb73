// Every program of the project ends here on Windows (linked with
// -Wl,--wrap=exit, so the C runtime's exit after main comes to us).
//
// The program's own exit work runs as usual: static destructors, atexit
// handlers, flushing of C streams. Then the process ends without the DLL
// unload pass. In that pass libstdc++ deletes its thread keys, and
// winpthreads' key lock can be left held by threads that ended earlier
// (seen after batches of jobs, more often under load): the process then
// waits forever with every window gone. Nothing of ours runs in that pass.
#include <windows.h>

#include <process.h>

#include <cstdio>
#include <cstdlib>

extern "C" {

[[noreturn]] void __real_exit(int code);

[[noreturn]] void __wrap_exit(int code)
{
    _cexit();
    // Some C runtimes flush their streams only when the DLL unloads.
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
    __real_exit(code);  // not reached; keeps the contract if termination fails
}
}
