#include "ui/win32/Win32Remote.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace ui::win32 {
namespace {

using namespace std::chrono_literals;
using TClock = TDeliveryWait::TClock;

// A running copy's window in a thread of its own: it answers "not ready" until ReadyAt, then takes each
// request, after holding it for Hold first (a copy that has the request in its queue but does not get to it
// in time).
class TStandInWindow {
public:
    TStandInWindow(TClock::time_point ReadyAt, std::chrono::milliseconds Hold)
        : FReadyAt(ReadyAt), FHold(Hold) {
        FThread = std::thread([this] { Run(); });
        while (!FWindow.load()) {
            std::this_thread::sleep_for(10ms);
        }
    }
    ~TStandInWindow() {
        ::PostMessageW(FWindow.load(), WM_CLOSE, 0, 0);
        FThread.join();
    }
    int Taken() const { return FTaken.load(); }

private:
    static LRESULT CALLBACK Procedure(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam) {
        auto* Self = reinterpret_cast<TStandInWindow*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
        if (Message == WM_COPYDATA && Self != nullptr &&
            ReadRemoteRecord(reinterpret_cast<const COPYDATASTRUCT*>(LParam))) {
            if (TClock::now() < Self->FReadyAt) {
                return rrNotReady;
            }
            ++Self->FTaken;
            std::this_thread::sleep_for(Self->FHold);
            return rrAccepted;
        }
        if (Message == WM_DESTROY) {
            ::PostQuitMessage(0);
        }
        return ::DefWindowProcW(Window, Message, WParam, LParam);
    }
    void Run() {
        WNDCLASSW Class{};
        Class.lpfnWndProc = Procedure;
        Class.hInstance = ::GetModuleHandleW(nullptr);
        Class.lpszClassName = kFormClass;
        // A form of an earlier test in this program has registered the form's class for the rest of the
        // process, with the forms' own procedure: the window is then made of that class (the procedure
        // passes a window without a form on) and given this procedure before it knows this stand-in.
        const bool Registered = ::RegisterClassW(&Class) != 0;
        HWND Window = ::CreateWindowExW(0, kFormClass, L"Tavelko", WS_OVERLAPPED, 0, 0, 10, 10, nullptr,
                                        nullptr, Class.hInstance, nullptr);
        ::SetWindowLongPtrW(Window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Procedure));
        ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        FWindow = Window;
        MSG Message;
        while (::GetMessageW(&Message, nullptr, 0, 0) > 0) {
            ::DispatchMessageW(&Message);
        }
        if (Registered) {
            ::UnregisterClassW(kFormClass, Class.hInstance);
        }
    }

    TClock::time_point FReadyAt;
    std::chrono::milliseconds FHold;
    std::atomic<HWND> FWindow{nullptr};
    std::atomic<int> FTaken{0};
    std::thread FThread;
};

TDeliveryResult Send(std::chrono::milliseconds FirstWait, std::chrono::milliseconds AfterNotReady) {
    TDeliveryWait Wait(TClock::now(), FirstWait, AfterNotReady, 500ms);
    return SendToRunningWindow({TRemoteVerb::rvNext, {}}, Wait);
}

// A copy whose start waits for a held Config.xml answers "not ready": it is waited for past the first
// wait, from its first such answer on.
TEST(Win32RemoteSend, ACopyStillStartingIsWaitedForPastTheFirstWait) {
    TStandInWindow Copy(TClock::now() + 1500ms, 0ms);
    const TDeliveryResult Result = Send(1s, 3s);
    EXPECT_EQ(Result.Outcome, TDelivery::dlDelivered);
    EXPECT_EQ(Copy.Taken(), 1);
}

// The request waited in the copy's queue when the time ran out: the copy still acts on it, so it is no
// "could not reach".
TEST(Win32RemoteSend, ARequestHandedOverButNotAnsweredInTimeIsNoAnswer) {
    TStandInWindow Copy(TClock::now(), 2s);
    const auto Start = TClock::now();
    const TDeliveryResult Result = Send(1s, 3s);
    EXPECT_EQ(Result.Outcome, TDelivery::dlNoAnswer) << rtl::StringToUtf8(Result.Reason);
    EXPECT_LT(TClock::now() - Start, 1900ms);
}

} // namespace
} // namespace ui::win32
