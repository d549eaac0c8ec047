// Errors while the message loop dispatches: shown, and the loop goes on; a failed handler answers its
// message as not handled.

#include "rtl/Exceptions.h"
#include "ui/Application.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace ui::win32 {
namespace {

class TCountingErrorBox : public IErrorBox {
public:
    void ShowError(const rtl::String&, const rtl::String& Message) override {
        Messages.push_back(Message);
        ++Shown;
    }
    std::vector<rtl::String> Messages;
    std::atomic<int> Shown{0};
};

constexpr UINT WM_RAISE = WM_APP + 10;
constexpr UINT WM_RAISE_OTHER = WM_APP + 11;
constexpr UINT WM_STOP = WM_APP + 12;

// A window of backend code outside any form, whose handlers fail.
class TFailingTarget : public TMessageTarget {
public:
    explicit TFailingTarget(TApplication& Application) : FApplication(Application) {}
    bool FailAll = false;
    LRESULT HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L) override {
        if (FailAll && Message != WM_NCCREATE && Message != WM_NCDESTROY) {
            throw rtl::Exception(u"every message fails");
        }
        switch (Message) {
        case WM_RAISE:
            throw rtl::EConvertError(u"'x' は整数ではありません");
        case WM_RAISE_OTHER:
            throw 42;
        case WM_STOP:
            FApplication.Terminate();
            return 0;
        default:
            return ::DefWindowProcW(Window, Message, W, L);
        }
    }

private:
    TApplication& FApplication;
};

class Win32Dispatch : public ::testing::Test {
protected:
    Win32Dispatch() {
        Application.SetBackend(&Backend);
        Application.SetErrorBox(&Errors);
        Application.CreateForm<TForm>();
        Window = CreateTargetWindow(Target, L"TavelkoTestTarget", 0, 0, WS_POPUP, L"", nullptr);
    }

    TWin32Backend Backend;
    TApplication Application{u"Tavelko"};
    TCountingErrorBox Errors;
    TFailingTarget Target{Application};
    TWindowHandle Window;
};

TEST_F(Win32Dispatch, AnErrorWhileAMessageIsHandledIsShownAndTheLoopGoesOn) {
    ::PostMessageW(Window.Get(), WM_RAISE, 0, 0);
    ::PostMessageW(Window.Get(), WM_RAISE_OTHER, 0, 0);
    ::PostMessageW(Window.Get(), WM_RAISE, 0, 0);
    ::PostMessageW(Window.Get(), WM_STOP, 0, 0);
    EXPECT_NO_THROW(Application.Run());
    EXPECT_TRUE(Application.Terminated()) << "the loop went on to the last message";
    EXPECT_EQ(Errors.Messages,
              (std::vector<rtl::String>{u"'x' は整数ではありません", u"内部エラーが発生しました",
                                        u"'x' は整数ではありません"}));
}

// A message sent from another thread or program (a broadcast of the shell, say) is handled inside
// GetMessageW, which would go on waiting for input before the loop could report the error.
TEST_F(Win32Dispatch, AnErrorWhileAMessageSentFromElsewhereIsHandledIsShownAtOnce) {
    HWND Target = Window.Get();
    bool ShownWhileIdle = false;
    std::thread Shell([&] {
        ::SendMessageW(Target, WM_RAISE, 0, 0);
        for (int I = 0; I < 200 && Errors.Shown == 0; ++I) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ShownWhileIdle = Errors.Shown > 0;
        ::PostMessageW(Target, WM_STOP, 0, 0);
    });
    Application.Run();
    Shell.join();
    EXPECT_TRUE(ShownWhileIdle) << "shown before any further message came";
    ASSERT_EQ(Errors.Messages.size(), 1U);
    EXPECT_EQ(Errors.Messages[0], u"'x' は整数ではありません");
    EXPECT_TRUE(Application.Terminated());
}

TEST_F(Win32Dispatch, AFailedHandlerAnswersItsMessageAsNotHandled) {
    Target.FailAll = true;
    HWND W = Window.Get();
    EXPECT_EQ(::SendMessageW(W, WM_QUERYENDSESSION, 0, 0), TRUE) << "the session may end";
    EXPECT_EQ(::SendMessageW(W, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(::IsWindow(W)) << "a failed close leaves the window";
    // Elsewhere the default processing's answer.
    const LPARAM Point = MAKELPARAM(5, 5);
    EXPECT_EQ(::SendMessageW(W, WM_NCHITTEST, 0, Point), ::DefWindowProcW(W, WM_NCHITTEST, 0, Point));
    EXPECT_EQ(
        ::SendMessageW(W, WM_SETCURSOR, reinterpret_cast<WPARAM>(W), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)),
        ::DefWindowProcW(W, WM_SETCURSOR, reinterpret_cast<WPARAM>(W), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
    // The first error waits for the loop.
    EXPECT_THROW(RethrowPendingError(), rtl::Exception);
    EXPECT_NO_THROW(RethrowPendingError());
    Target.FailAll = false;
}

} // namespace
} // namespace ui::win32
