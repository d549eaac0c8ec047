#include "ui/win32/Win32Backend.h"

#include "rtl/Exceptions.h"
#include "rtl/Translation.h"
#include "rtl/win32/WideString.h"
#include "ui/Application.h"
#include "ui/Form.h"
#include "ui/win32/CommandLine.h"
#include "ui/win32/Win32Api.h"
#include "ui/win32/Win32Form.h"
#include "ui/win32/Win32Remote.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace ui {

std::unique_ptr<IBackend> CreatePlatformBackend(int& argc, char**& argv) {
    // The C run-time splits the command line by other rules than the program's, and converts it to the
    // ANSI code page, where a character the page lacks may turn into a look-alike (a full-width "／Ｔ"
    // into "/T"). So the words come from the wide command line, split by the program's rules, with the
    // executable's own path in front.
    static std::vector<std::string> Words;
    static std::vector<char*> Pointers;
    Words.assign(1, rtl::StringToUtf8(win32::ModuleFileName()));
    const std::vector<rtl::String> Split = win32::SplitCommandLine(rtl::FromWide(::GetCommandLineW()));
    for (std::size_t I = 1; I < Split.size(); ++I) {
        Words.push_back(rtl::StringToUtf8(Split[I]));
    }
    Pointers.clear();
    for (std::string& Word : Words) {
        Pointers.push_back(Word.data());
    }
    Pointers.push_back(nullptr);
    argc = static_cast<int>(Words.size());
    argv = Pointers.data();
    return std::make_unique<win32::TWin32Backend>();
}

namespace win32 {

namespace {

// Posted to the application window to pass its activation on to the main window.
constexpr UINT WM_FORWARDACTIVATION = WM_APP + 1;

} // namespace

TWin32Backend::TWin32Backend() {
    INITCOMMONCONTROLSEX Controls{sizeof Controls, ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    ::InitCommonControlsEx(&Controls);

    // A normal window, not a tool window, so that the task bar lists it while it is shown. It has no
    // size: its only visible part is its task-bar button.
    const std::wstring Title = rtl::ToWide(TitleFromExeName(ModuleFileName()));
    FApplicationWindow =
        CreateTargetWindow(*this, L"TavelkoApplication", 0, 0,
                           WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPSIBLINGS, Title.c_str(), nullptr);
    LoadIcons(DpiOfWindow(ApplicationWindow()));
    ::SetWindowPos(ApplicationWindow(), nullptr, ::GetSystemMetrics(SM_CXSCREEN) / 2,
                   ::GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, SWP_NOZORDER | SWP_NOACTIVATE);
}

TWin32Backend::~TWin32Backend() = default;

void TWin32Backend::LoadIcons(UINT Dpi) {
    // The application window's button and Alt+Tab show these.
    FIcons = SetWindowIcons(ApplicationWindow(), u"MAINICON", Dpi);
}

void TWin32Backend::ShowError(const rtl::String& Title, const rtl::String& Message) {
    // The box belongs to the top-level window the user works in, which it disables while it is up; the
    // main window when it is shown, since the application window is only a task-bar button.
    HWND Owner = nullptr;
    if (FMainWindow != nullptr && ::IsWindowVisible(FMainWindow)) {
        Owner = FMainWindow;
    } else if (HWND Active = ::GetActiveWindow(); Active != nullptr && Active != ApplicationWindow()) {
        Owner = ::GetAncestor(Active, GA_ROOT);
    }
    UINT Style = MB_OK | MB_ICONERROR;
    if (Owner == nullptr) {
        // Nothing of ours is active (the program may live in the notification area only): the box
        // stands for the whole program and comes to the front by itself.
        Style |= MB_TASKMODAL | MB_SETFOREGROUND;
    }
    ::MessageBoxW(Owner, rtl::ToWide(Message).c_str(), rtl::ToWide(Title).c_str(), Style);
}

void TWin32Backend::Initialize() {
    // The XML parser works through COM, in this thread's apartment.
    if (!FCom) {
        FCom.emplace();
    }
}

void TWin32Backend::SetMainFormOnTaskBar(bool Value) {
    FMainFormOnTaskBar = Value;
    if (FMainWindow != nullptr) {
        ::SetWindowLongPtrW(FMainWindow, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(FormOwner()));
    }
}

void TWin32Backend::HideApplicationWindow() {
    ::ShowWindow(ApplicationWindow(), SW_HIDE);
}

rtl::String TWin32Backend::MenuFontName() {
    return MenuFontFace(DpiOfWindow(ApplicationWindow()));
}

void TWin32Backend::CreatePeers(TForm& Form) {
    FApplication = &Form.Application();
    HWND Window = CreateFormPeers(*this, Form);
    if (FMainForm == nullptr) {
        FMainForm = &Form;
        FMainWindow = Window;
    }
}

void TWin32Backend::MainWindowShown(HWND Window, bool Shown) {
    if (Window != FMainWindow || FMainFormOnTaskBar) {
        return;
    }
    // Shown without activation: the main window that follows takes it.
    ::ShowWindow(ApplicationWindow(), Shown ? SW_SHOWNA : SW_HIDE);
}

void TWin32Backend::RemoveDialogWindow(HWND Window) {
    std::erase(FDialogWindows, Window);
    if (Window == FMainWindow) {
        FMainWindow = nullptr;
        FMainForm = nullptr;
    }
}

void TWin32Backend::SetCursor(TCursor Cursor) {
    FBusy = Cursor == crHourGlass;
    ::SetCursor(::LoadCursorW(nullptr, FBusy ? IDC_WAIT : IDC_ARROW));
}

// Before the loop runs, a wait of the start (a Config.xml that another program holds) must not keep a later
// start's WM_COPYDATA unanswered: that start would give up before the window is ready to take it, while the
// message itself stays queued and is done after all. Messages sent from other threads are answered here;
// posted ones and input wait for the loop.
void TWin32Backend::Wait(std::chrono::milliseconds Time) {
    const ULONGLONG End =
        ::GetTickCount64() + static_cast<ULONGLONG>(std::max<std::int64_t>(Time.count(), 0));
    for (;;) {
        MSG Message;
        ::PeekMessageW(&Message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        const ULONGLONG Now = ::GetTickCount64();
        if (Now >= End) {
            return;
        }
        // Also for a message that came between the look above and this wait.
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(End - Now), QS_SENDMESSAGE,
                                      MWMO_INPUTAVAILABLE);
    }
}

void TWin32Backend::Run() {
    MSG Message;
    while (::GetMessageW(&Message, nullptr, 0, 0) > 0) {
        // An error while a message is handled is the user's to see, not the end of the program.
        try {
            const bool Dialog = std::any_of(FDialogWindows.begin(), FDialogWindows.end(), [&](HWND Window) {
                return ::IsDialogMessageW(Window, &Message);
            });
            if (!Dialog) {
                ::TranslateMessage(&Message);
                ::DispatchMessageW(&Message);
            }
            RethrowPendingError();
        } catch (...) {
            ReportError(std::current_exception());
        }
    }
}

void TWin32Backend::ReportError(std::exception_ptr Error) {
    try {
        std::rethrow_exception(std::move(Error));
    } catch (const std::exception& Known) {
        if (FApplication != nullptr) {
            FApplication->ShowException(Known);
        } else {
            ShowError(TitleFromExeName(ModuleFileName()), rtl::Utf8ToString(Known.what()));
        }
    } catch (...) {
        // Not one of ours nor of the standard library: there is no message to show but that it happened.
        const rtl::Exception Unknown(rtl::Tr("内部エラーが発生しました"));
        if (FApplication != nullptr) {
            FApplication->ShowException(Unknown);
        } else {
            ShowError(TitleFromExeName(ModuleFileName()), Unknown.Message());
        }
    }
}

void TWin32Backend::Terminate() {
    ::PostQuitMessage(0);
}

TDeliveryResult TWin32Backend::SendToRunningCopy(const TRemoteRequest& Request, TDeliveryWait& Wait) {
    return SendToRunningWindow(Request, Wait);
}

LRESULT TWin32Backend::HandleMessage(HWND Window, UINT Message, WPARAM W, LPARAM L) {
    switch (Message) {
    case WM_ACTIVATE:
        // Activated through its task-bar button or Alt+Tab: the main window is what the user wants.
        if (LOWORD(W) != WA_INACTIVE) {
            ::PostMessageW(Window, WM_FORWARDACTIVATION, 0, 0);
        }
        return 0;
    case WM_FORWARDACTIVATION:
        if (FMainWindow != nullptr && ::IsWindowVisible(FMainWindow) && ::GetActiveWindow() == Window) {
            ::SetActiveWindow(FMainWindow);
        }
        return 0;
    case WM_CLOSE:
        // "Close window" on the task-bar button asks the main form, as its own close box does.
        if (FMainForm != nullptr) {
            FMainForm->UserClose();
        }
        return 0;
    case WM_SETTINGCHANGE:
        // The user changed the regional formats: number and date texts follow them from now on.
        if (L != 0 && std::wstring_view(reinterpret_cast<const wchar_t*>(L)) == L"intl" &&
            FApplication != nullptr) {
            FApplication->RegionalSettingsChanged();
        }
        return ::DefWindowProcW(Window, Message, W, L);
    case WM_DPICHANGED:
        LoadIcons(HIWORD(W));
        return 0;
    default:
        return ::DefWindowProcW(Window, Message, W, L);
    }
}

} // namespace win32
} // namespace ui
