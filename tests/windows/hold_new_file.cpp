// A stand-in for a virus scanner or a sync client, for the Windows tests:
//   hold_new_file FOLDER MILLISECONDS
// waits (up to a minute) for a temporary output (".orvane-*") to appear in
// FOLDER, opens it as such programs do, sharing reading and writing but not
// deletion, so that it can be neither renamed nor removed, and keeps it open
// for MILLISECONDS. Prints "watching" once it looks, "held NAME" once it holds
// the file, and at the end "released, still there" or "released, gone" (the
// file's temporary name was or was not still there when it let go).
// Exits with 1 when no such file appeared.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        std::fputs("usage: hold_new_file FOLDER MILLISECONDS\n", stderr);
        return 2;
    }
    const std::wstring folder = argv[1];
    const DWORD hold_ms = static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10));
    const std::wstring pattern = folder + L"\\.orvane-*";
    std::puts("watching");
    std::fflush(stdout);
    const ULONGLONG give_up = GetTickCount64() + 60000;
    while (GetTickCount64() < give_up) {
        WIN32_FIND_DATAW found{};
        const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE) {
            Sleep(1);
            continue;
        }
        FindClose(search);
        const std::wstring path = folder + L"\\" + found.cFileName;
        const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;  // gone again, or not yet openable
        std::printf("held %ls\n", found.cFileName);
        std::fflush(stdout);
        Sleep(hold_ms);
        const bool still_there = GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
        CloseHandle(file);
        std::puts(still_there ? "released, still there" : "released, gone");
        return 0;
    }
    return 1;
}
