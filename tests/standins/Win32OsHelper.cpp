// A second process for the backend tests and the end-to-end tests.
//   os_win32_helper guard NAME           exit code 0 when the guard named NAME was acquired, 3 when refused
//   os_win32_helper elevate-guard NAME   gives the running copy's mutex NAME the security of an elevated
//                                        copy's as a normal start meets it: the user may only wait on it
//                                        (SYNCHRONIZE). Wine knows no integrity levels; this DACL is what
//                                        makes its open for more rights fail there. Exit code 0 when done.
//   os_win32_helper set-speed N          sets the pointer speed to N (its call is checked in a Wine trace)

#include "os/InstanceGuard.h"
#include "os/MouseSpeed.h"
#include "rtl/win32/Handle.h"
#include "rtl/win32/WideString.h"

#include <windows.h>

#include <cwchar>
#include <string_view>
#include <vector>

namespace {

bool GrantUserOnlySynchronize(const wchar_t* Name) {
    const rtl::THandle Mutex(::OpenMutexW(WRITE_DAC, FALSE, Name));
    HANDLE TokenHandle = nullptr;
    if (!Mutex.Valid() || !::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &TokenHandle))
        return false;
    const rtl::THandle Token(TokenHandle);
    DWORD Size = 0;
    ::GetTokenInformation(Token.Get(), TokenUser, nullptr, 0, &Size);
    std::vector<BYTE> User(Size);
    if (Size == 0 || !::GetTokenInformation(Token.Get(), TokenUser, User.data(), Size, &Size))
        return false;
    const PSID Sid = reinterpret_cast<const TOKEN_USER*>(User.data())->User.Sid;
    std::vector<BYTE> AclBytes(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(Sid));
    auto* Acl = reinterpret_cast<ACL*>(AclBytes.data());
    SECURITY_DESCRIPTOR Security{};
    return ::InitializeAcl(Acl, static_cast<DWORD>(AclBytes.size()), ACL_REVISION) &&
           ::AddAccessAllowedAce(Acl, ACL_REVISION, SYNCHRONIZE, Sid) &&
           ::InitializeSecurityDescriptor(&Security, SECURITY_DESCRIPTOR_REVISION) &&
           ::SetSecurityDescriptorDacl(&Security, TRUE, Acl, FALSE) &&
           ::SetKernelObjectSecurity(Mutex.Get(), DACL_SECURITY_INFORMATION, &Security);
}

} // namespace

int wmain(int Argc, wchar_t** Argv) {
    if (Argc == 3 && std::wstring_view(Argv[1]) == L"guard")
        return os::TInstanceGuard::TryAcquire(rtl::FromWide(Argv[2])) ? 0 : 3;
    if (Argc == 3 && std::wstring_view(Argv[1]) == L"elevate-guard")
        return GrantUserOnlySynchronize(Argv[2]) ? 0 : 1;
    if (Argc == 3 && std::wstring_view(Argv[1]) == L"set-speed") {
        os::CreateSystemMouseSpeed()->SetSpeed(static_cast<std::int32_t>(std::wcstol(Argv[2], nullptr, 10)));
        return 0;
    }
    return 2;
}
