#include "os/InstanceGuard.h"

#include "rtl/win32/Handle.h"
#include "rtl/win32/WideString.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <thread>

namespace {

// Starts the helper once; its exit code, or -1 when it could not be started or did not end in time.
int StartHelper(const std::wstring& Helper, std::wstring CommandLine) {
    STARTUPINFOW Startup{};
    Startup.cb = sizeof(Startup);
    PROCESS_INFORMATION Info{};
    if (!::CreateProcessW(Helper.c_str(), CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &Startup, &Info))
        return -1;
    const rtl::THandle Process(Info.hProcess);
    const rtl::THandle Thread(Info.hThread);
    if (::WaitForSingleObject(Process.Get(), 60000) != WAIT_OBJECT_0)
        return -1;
    DWORD Code = 0;
    ::GetExitCodeProcess(Process.Get(), &Code);
    return static_cast<int>(Code);
}

// Runs the helper beside this test program with Command on the guard Name; its exit code, or -1. Now and
// then the Wine server drops a process that starts while others come and go, before its program has run
// (scripts/wine-run): a code that the helper never gives means that, and it is started again.
int RunHelper(const wchar_t* Command, const rtl::String& Name) {
    wchar_t Self[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, Self, MAX_PATH);
    std::wstring Helper(Self);
    Helper.erase(Helper.find_last_of(L'\\') + 1);
    Helper += L"os_win32_helper.exe";
    const std::wstring CommandLine = L"\"" + Helper + L"\" " + Command + L" \"" + rtl::ToWide(Name) + L"\"";
    int Code = -1;
    for (int Attempt = 0; Attempt < 3; ++Attempt) {
        Code = StartHelper(Helper, CommandLine);
        if (Code >= 0 && Code <= 3)
            break;
        std::fprintf(stderr, "the helper ended with %d before it ran; starting it again\n", Code);
    }
    return Code;
}

// The guard command: 0 when the guard Name was acquired, 3 when refused.
int RunGuardHelper(const rtl::String& Name) {
    return RunHelper(L"guard", Name);
}

rtl::String UniqueName() {
    return u"Tavelko test/guard " + rtl::FromWide(std::to_wstring(::GetCurrentProcessId()));
}

TEST(Win32InstanceGuard, AnotherProcessIsRefusedWhileTheGuardLives) {
    const rtl::String Name = UniqueName();
    auto Guard = os::TInstanceGuard::TryAcquire(Name);
    ASSERT_NE(Guard, nullptr);
    EXPECT_EQ(RunGuardHelper(Name), 3);
    EXPECT_EQ(RunGuardHelper(Name + u" other"), 0);

    // The mutex goes with its last handle, so a later start runs normally.
    Guard.reset();
    EXPECT_EQ(RunGuardHelper(Name), 0);
}

// A copy started "as administrator" made the mutex with a security that lets a normal start open it for
// SYNCHRONIZE alone, and neither for more nor through a create of the same name. A normal start still
// finds it. (The guard once asked for every right, took the refusal for no copy and started a second one.)
TEST(Win32InstanceGuard, AMutexThatGrantsOnlySynchronizeStillMarksARunningCopy) {
    const rtl::String Name = UniqueName() + u" elevated";
    const auto Guard = os::TInstanceGuard::TryAcquire(Name);
    ASSERT_NE(Guard, nullptr);
    ASSERT_EQ(RunHelper(L"elevate-guard", Name), 0);
    EXPECT_FALSE(rtl::THandle(::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, rtl::ToWide(Name).c_str())).Valid())
        << "the security does not refuse more than SYNCHRONIZE";
    EXPECT_EQ(RunGuardHelper(Name), 3);
    EXPECT_EQ(os::TInstanceGuard::TryAcquire(Name), nullptr);
}

TEST(Win32InstanceGuard, SecondAcquireInTheSameProcessIsRefused) {
    const rtl::String Name = UniqueName() + u" same";
    const auto First = os::TInstanceGuard::TryAcquire(Name);
    ASSERT_NE(First, nullptr);
    EXPECT_EQ(os::TInstanceGuard::TryAcquire(Name), nullptr);
}

TEST(Win32InstanceGuard, TheMarkIsTheNamedMutexOfTheSession) {
    const rtl::String Name = UniqueName() + u" mutex";
    const auto Guard = os::TInstanceGuard::TryAcquire(Name);
    ASSERT_NE(Guard, nullptr);
    const rtl::THandle Mutex(::OpenMutexW(MUTEX_ALL_ACCESS, FALSE, rtl::ToWide(Name).c_str()));
    ASSERT_TRUE(Mutex.Valid());
    // Nobody owns it: a wait from another thread returns at once (an owner thread would block it).
    DWORD Wait = WAIT_FAILED;
    std::thread([&] {
        Wait = ::WaitForSingleObject(Mutex.Get(), 0);
        ::ReleaseMutex(Mutex.Get());
    }).join();
    EXPECT_EQ(Wait, WAIT_OBJECT_0);
}

} // namespace
