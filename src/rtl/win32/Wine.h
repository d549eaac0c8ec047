#pragma once
// Whether the program runs under Wine rather than Windows; for tests that must tell a gap of Wine from a
// fault of ours. Programs themselves never ask.

#include <windows.h>

namespace rtl {

inline bool RunningUnderWine() {
    const HMODULE Ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return Ntdll != nullptr && ::GetProcAddress(Ntdll, "wine_get_version") != nullptr;
}

} // namespace rtl
