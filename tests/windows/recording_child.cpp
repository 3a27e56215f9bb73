// A stand-in child for the Windows tests (built as powershell.exe): appends to
// the file named by ORVANE_CHILD_LOG one record of what it was started with
// (its arguments, the ORVANE_* part of its environment) and whether it has a
// console and a console window, then ends with code 0. UTF-8, one
// "key=value" per line, the record closed by a line "--".
#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <string>

namespace {

std::string utf8(const wchar_t* text, int length = -1)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    if (length == -1 && !out.empty())
        out.pop_back();  // the terminating zero
    return out;
}

}  // namespace

int main()
{
    wchar_t log_path[MAX_PATH * 4];
    if (GetEnvironmentVariableW(L"ORVANE_CHILD_LOG", log_path, MAX_PATH * 4) == 0)
        return 2;

    std::string record;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    for (int i = 1; argv && i < argc; ++i)
        record += "arg=" + utf8(argv[i]) + "\n";
    LocalFree(argv);

    wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; entry && *entry; entry += wcslen(entry) + 1) {
        if (wcsncmp(entry, L"ORVANE_", 7) == 0 && wcsncmp(entry, L"ORVANE_CHILD_LOG=", 17) != 0)
            record += "env " + utf8(entry) + "\n";
    }
    FreeEnvironmentStringsW(block);

    DWORD processes[4];
    record += "console_window=" + std::to_string(GetConsoleWindow() != nullptr) + "\n";
    record += "console_processes=" + std::to_string(GetConsoleProcessList(processes, 4)) + "\n";
    record += "--\n";

    HANDLE log =
        CreateFileW(log_path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    WriteFile(log, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(log);
    return 0;
}
