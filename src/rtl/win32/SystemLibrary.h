#pragma once
// Loading a DLL of Windows itself from the system folder, and from nowhere else.

#include <windows.h>

#include <string>

namespace rtl {

using TLoadLibraryExW = HMODULE(WINAPI*)(LPCWSTR, HANDLE, DWORD);

// The module Name (a bare file name) from the system folder, never from the program's or the current
// folder; null when it cannot be loaded. LOAD_LIBRARY_SEARCH_SYSTEM32 needs an update (KB2533623) that not
// every Windows 7 has; without it LoadLibraryExW refuses the flag, and the full path in the system folder
// is loaded instead. Load stands for LoadLibraryExW.
inline HMODULE LoadSystemLibrary(const wchar_t* Name, TLoadLibraryExW Load = ::LoadLibraryExW) {
    if (const HMODULE Module = Load(Name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
        return Module;
    const UINT Size = ::GetSystemDirectoryW(nullptr, 0);
    if (Size == 0)
        return nullptr;
    std::wstring Path(Size, L'\0');
    const UINT Length = ::GetSystemDirectoryW(Path.data(), Size);
    if (Length == 0 || Length >= Size)
        return nullptr;
    Path.resize(Length);
    Path += L'\\';
    Path += Name;
    // The module's own imports are then looked for beside it first.
    return Load(Path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

} // namespace rtl
