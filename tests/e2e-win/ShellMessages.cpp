// Speaks to a running Tavelko.exe as the Windows shell does, for the end-to-end tests:
//   tavelko_e2e_shell key-enter       Enter on the focused tray icon (NIN_KEYSELECT twice, as Windows
//                                     reports one press of Enter)
//   tavelko_e2e_shell key-space       Space on it (NIN_KEYSELECT once)
//   tavelko_e2e_shell context-menu    the context-menu key on it (WM_CONTEXTMENU)
//   tavelko_e2e_shell drop-icon       the notification area loses the icon, as when Explorer ends
//   tavelko_e2e_shell taskbar-created the broadcast of a new task bar
//   tavelko_e2e_shell dpi N           the display's scale changes to N dpi (WM_DPICHANGED)
//   tavelko_e2e_shell taskbar-windows what the task bar shows: class, place, size and text of each
//   tavelko_e2e_shell copydata TAG SIZE VERB   a WM_COPYDATA to the main window, as another program might
//                                   send one: dwData TAG (hex), SIZE bytes whose first two 32-bit words
//                                   are TAG and VERB; prints the window's answer
// Exit code 0 when the message was delivered, 1 when the program's window was not found.

#include "RemoteMemory.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// The program's tray icon: its window's class, the icon's number and callback message.
constexpr wchar_t kTrayClass[] = L"TavelkoTrayIcon";
constexpr UINT kIconId = 1;
constexpr UINT kCallback = WM_APP + 1;

HWND Find(const wchar_t* Class) {
    return ::FindWindowW(Class, nullptr);
}

// Version 4 of the notification-icon messages: the event in the low word of lParam, the icon in the
// high word, the icon's place on the screen in wParam.
int TrayEvent(UINT Event) {
    HWND Tray = Find(kTrayClass);
    if (Tray == nullptr) {
        return 1;
    }
    ::SendMessageW(Tray, kCallback, MAKEWPARAM(1200, 8), MAKELPARAM(Event, kIconId));
    return 0;
}

// Keys on the icon come as Explorer reports them, without waiting for the program to answer: all of one
// press queued before the program has handled the first.
int KeyEvents(UINT Event, int Count) {
    HWND Tray = Find(kTrayClass);
    if (Tray == nullptr) {
        return 1;
    }
    for (int I = 0; I < Count; ++I) {
        ::SendNotifyMessageW(Tray, kCallback, MAKEWPARAM(1200, 8), MAKELPARAM(Event, kIconId));
    }
    return 0;
}

int DropIcon() {
    NOTIFYICONDATAW Data{};
    Data.cbSize = sizeof Data;
    Data.hWnd = Find(kTrayClass);
    Data.uID = kIconId;
    return Data.hWnd != nullptr && ::Shell_NotifyIconW(NIM_DELETE, &Data) ? 0 : 1;
}

int TaskbarCreated() {
    DWORD_PTR Result = 0;
    ::SendMessageTimeoutW(HWND_BROADCAST, ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0, SMTO_ABORTIFHUNG,
                          5000, &Result);
    return 0;
}

// Every top-level window on the display whose scale changed hears of it, as Windows 10 tells it: first
// the size the window wants at the new scale (WM_GETDPISCALEDSIZE), then the rectangle made of it.
int DpiChanged(UINT Dpi) {
    int Found = 0;
    for (const wchar_t* Class : {L"TavelkoForm", L"TavelkoApplication", kTrayClass}) {
        HWND Window = Find(Class);
        if (Window == nullptr) {
            continue;
        }
        RECT Suggested;
        ::GetWindowRect(Window, &Suggested);
        TRemoteMemory Remote(Window, sizeof(RECT));
        SIZE Wanted{};
        constexpr UINT kGetDpiScaledSize = 0x02E4;
        if (Remote.Write(Wanted) &&
            ::SendMessageW(Window, kGetDpiScaledSize, Dpi, Remote.Address()) != FALSE &&
            Remote.Read(Wanted)) {
            std::printf("%ls wants %ld x %ld\n", Class, Wanted.cx, Wanted.cy);
            Suggested.right = Suggested.left + Wanted.cx;
            Suggested.bottom = Suggested.top + Wanted.cy;
        }
        if (!Remote.Write(Suggested)) {
            continue;
        }
        ::SendMessageW(Window, WM_DPICHANGED, MAKEWPARAM(Dpi, Dpi), Remote.Address());
        ++Found;
    }
    std::fflush(stdout);
    return Found == 3 ? 0 : 1;
}

// One line per shown window on the task bar: its class, its place on the screen and its text.
BOOL CALLBACK PrintChild(HWND Window, LPARAM) {
    if (!::IsWindowVisible(Window)) {
        return TRUE;
    }
    wchar_t Class[64] = {};
    ::GetClassNameW(Window, Class, 64);
    wchar_t Text[256] = {};
    ::GetWindowTextW(Window, Text, 256);
    RECT Rect;
    ::GetWindowRect(Window, &Rect);
    char Utf8[1024] = {};
    ::WideCharToMultiByte(CP_UTF8, 0, Text, -1, Utf8, sizeof Utf8, nullptr, nullptr);
    std::printf("%ls %ld %ld %ld %ld %s\n", Class, Rect.left, Rect.top, Rect.right - Rect.left,
                Rect.bottom - Rect.top, Utf8);
    return TRUE;
}

int TaskbarWindows() {
    HWND Bar = Find(L"Shell_TrayWnd");
    if (Bar == nullptr) {
        return 1;
    }
    ::EnumChildWindows(Bar, PrintChild, 0);
    std::fflush(stdout);
    return 0;
}

int CopyData(unsigned long Tag, unsigned long Size, unsigned long Verb) {
    HWND Form = Find(L"TavelkoForm");
    if (Form == nullptr) {
        return 1;
    }
    unsigned char Bytes[64] = {};
    const auto Words = reinterpret_cast<DWORD*>(Bytes);
    Words[0] = static_cast<DWORD>(Tag);
    Words[1] = static_cast<DWORD>(Verb);
    COPYDATASTRUCT Data{Tag, static_cast<DWORD>(Size < sizeof Bytes ? Size : sizeof Bytes), Bytes};
    DWORD_PTR Answer = 0;
    ::SendMessageTimeoutW(Form, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&Data), SMTO_ABORTIFHUNG, 5000,
                          &Answer);
    std::printf("%lu\n", static_cast<unsigned long>(Answer));
    std::fflush(stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const char* What = argc > 1 ? argv[1] : "";
    if (std::strcmp(What, "key-enter") == 0) {
        return KeyEvents(NIN_KEYSELECT, 2);
    }
    if (std::strcmp(What, "key-space") == 0) {
        return KeyEvents(NIN_KEYSELECT, 1);
    }
    if (std::strcmp(What, "context-menu") == 0) {
        return TrayEvent(WM_CONTEXTMENU);
    }
    if (std::strcmp(What, "drop-icon") == 0) {
        return DropIcon();
    }
    if (std::strcmp(What, "taskbar-created") == 0) {
        return TaskbarCreated();
    }
    if (std::strcmp(What, "dpi") == 0 && argc > 2) {
        return DpiChanged(static_cast<UINT>(std::atoi(argv[2])));
    }
    if (std::strcmp(What, "taskbar-windows") == 0) {
        return TaskbarWindows();
    }
    if (std::strcmp(What, "copydata") == 0 && argc > 4) {
        return CopyData(std::strtoul(argv[2], nullptr, 16), std::strtoul(argv[3], nullptr, 10),
                        std::strtoul(argv[4], nullptr, 10));
    }
    std::fprintf(stderr, "unknown request\n");
    return 2;
}
