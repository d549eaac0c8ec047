#include "ui/win32/Win32Window.h"

#include "rtl/Exceptions.h"

#include <set>
#include <string>

namespace ui::win32 {

namespace {

std::exception_ptr PendingError;

// The answer to Message from a handler that failed: what the message's default processing answers,
// except where that would do what the handler was to decide.
LRESULT NotHandled(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    switch (Message) {
    case WM_CLOSE:
        // The default destroys the window: a close that failed leaves it open.
        return 0;
    case WM_QUERYENDSESSION:
        // Anything but TRUE holds up the end of the user's session.
        return TRUE;
    case WM_ENDSESSION:
        return 0;
    default:
        return ::DefWindowProcW(Window, Message, W, L);
    }
}

LRESULT CALLBACK TargetProc(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    if (Message == WM_NCCREATE) {
        const auto* Create = reinterpret_cast<const CREATESTRUCTW*>(L);
        ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(Create->lpCreateParams));
    }
    auto* Target = reinterpret_cast<TMessageTarget*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
    if (Target == nullptr) {
        return ::DefWindowProcW(Window, Message, W, L);
    }
    try {
        return Target->HandleMessage(Window, Message, W, L);
    } catch (...) {
        KeepPendingError(std::current_exception());
        return NotHandled(Window, Message, W, L);
    }
}

void RegisterOnce(const wchar_t* ClassName, UINT ClassStyle) {
    static std::set<std::wstring> Registered;
    if (!Registered.insert(ClassName).second) {
        return;
    }
    WNDCLASSEXW Class{};
    Class.cbSize = sizeof Class;
    Class.style = ClassStyle;
    Class.lpfnWndProc = TargetProc;
    Class.hInstance = ::GetModuleHandleW(nullptr);
    Class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    Class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    Class.lpszClassName = ClassName;
    ::RegisterClassExW(&Class);
}

} // namespace

TWindowHandle CreateTargetWindow(TMessageTarget& Target, const wchar_t* ClassName, UINT ClassStyle,
                                 DWORD ExStyle, DWORD Style, const wchar_t* Title, HWND Owner) {
    RegisterOnce(ClassName, ClassStyle);
    HWND Window = ::CreateWindowExW(ExStyle, ClassName, Title, Style, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0,
                                    Owner, nullptr, ::GetModuleHandleW(nullptr), &Target);
    if (Window == nullptr) {
        throw rtl::Exception(u"Cannot create a window: error " + rtl::IntToStr(::GetLastError()));
    }
    return TWindowHandle(Window);
}

void KeepPendingError(std::exception_ptr Error) {
    // The first error wins; later ones are usually its consequences.
    if (!PendingError) {
        PendingError = std::move(Error);
        // A message sent from another thread or process (a broadcast) is handled inside GetMessageW,
        // which goes on waiting: a message of our own wakes the loop to report the error now.
        ::PostThreadMessageW(::GetCurrentThreadId(), WM_NULL, 0, 0);
    }
}

void RethrowPendingError() {
    if (PendingError) {
        std::rethrow_exception(std::exchange(PendingError, nullptr));
    }
}

} // namespace ui::win32
