// A second process for the backend tests.
//   os_win32_helper guard NAME     exit code 0 when the guard named NAME was acquired, 3 when refused
//   os_win32_helper set-speed N    sets the pointer speed to N (its call is checked in a Wine trace)

#include "os/InstanceGuard.h"
#include "os/MouseSpeed.h"
#include "rtl/win32/WideString.h"

#include <cwchar>
#include <string_view>

int wmain(int Argc, wchar_t** Argv) {
    if (Argc == 3 && std::wstring_view(Argv[1]) == L"guard")
        return os::TInstanceGuard::TryAcquire(rtl::FromWide(Argv[2])) ? 0 : 3;
    if (Argc == 3 && std::wstring_view(Argv[1]) == L"set-speed") {
        os::CreateSystemMouseSpeed()->SetSpeed(static_cast<std::int32_t>(std::wcstol(Argv[2], nullptr, 10)));
        return 0;
    }
    return 2;
}
