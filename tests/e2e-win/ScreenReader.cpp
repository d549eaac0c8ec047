// Reads a running Tavelko.exe's window as a screen reader does, for the end-to-end tests:
//   tavelko_e2e_reader controls    one line per control of the window: what Windows' accessibility
//                                  reads by itself (the native kind, checked state and text of each
//                                  button, the texts of the tool bar's buttons) and what oleacc makes of
//                                  it: "<class> <kind> <checked> <text> | <role> <name>"; the tool bar's
//                                  buttons follow it as "tool-button <text>"
//   tavelko_e2e_reader click TEXT  the default action of the radio item TEXT, as oleacc's button proxy
//                                  does it on Windows (BM_CLICK)
//   tavelko_e2e_reader toolbar     "<right edge of the last button> <client width>" of the tool bar, in
//                                  pixels: whether every caption fits into the window's fixed width
// Exit code 0 when done, 1 when the window or the control was not found.
//
// Wine's oleacc has no proxies of its own for buttons and tool bars: it makes a plain client object
// (ROLE_SYSTEM_CLIENT, named by the window's text) of every control. Windows' oleacc reads the kind and
// state of a button from its style and BM_GETCHECK, and a tool bar's buttons from the tool bar, which is
// why the native kinds are printed beside what oleacc says here.

#include "RemoteMemory.h"

#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Utf8(const wchar_t* Text) {
    char Buffer[512] = {};
    ::WideCharToMultiByte(CP_UTF8, 0, Text, -1, Buffer, sizeof Buffer, nullptr, nullptr);
    return Buffer;
}

std::wstring WindowText(HWND Window) {
    wchar_t Text[256] = {};
    ::GetWindowTextW(Window, Text, 256);
    return Text;
}

// The role and name oleacc gives the control's client area.
std::string Accessible(HWND Window) {
    IAccessible* Object = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(Window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                            reinterpret_cast<void**>(&Object)))) {
        return "none";
    }
    VARIANT Self;
    ::VariantInit(&Self);
    Self.vt = VT_I4;
    Self.lVal = CHILDID_SELF;
    VARIANT Role;
    ::VariantInit(&Role);
    BSTR Name = nullptr;
    Object->get_accRole(Self, &Role);
    Object->get_accName(Self, &Name);
    wchar_t RoleText[64] = L"?";
    if (Role.vt == VT_I4) {
        ::GetRoleTextW(static_cast<DWORD>(Role.lVal), RoleText, 64);
    }
    std::string Result = "\"" + Utf8(RoleText) + "\" " + (Name != nullptr ? Utf8(Name) : "");
    ::SysFreeString(Name);
    Object->Release();
    return Result;
}

const char* ButtonKind(HWND Window) {
    switch (::GetWindowLongW(Window, GWL_STYLE) & BS_TYPEMASK) {
    case BS_AUTORADIOBUTTON:
    case BS_RADIOBUTTON:
        return "radio";
    case BS_GROUPBOX:
        return "group";
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
        return "push";
    default:
        return "other";
    }
}

void PrintToolButtons(HWND Bar) {
    TRemoteMemory Remote(Bar, 4096);
    const auto Count = static_cast<int>(::SendMessageW(Bar, TB_BUTTONCOUNT, 0, 0));
    for (int I = 0; I < Count; ++I) {
        TBBUTTON Button{};
        if (!::SendMessageW(Bar, TB_GETBUTTON, static_cast<WPARAM>(I), Remote.Address()) ||
            !Remote.Read(&Button, sizeof Button) || (Button.fsStyle & BTNS_SEP) != 0) {
            continue;
        }
        wchar_t Text[256] = {};
        if (::SendMessageW(Bar, TB_GETBUTTONTEXTW, static_cast<WPARAM>(Button.idCommand), Remote.Address()) >
                0 &&
            Remote.Read(Text, sizeof Text - sizeof(wchar_t))) {
            std::printf("tool-button %s\n", Utf8(Text).c_str());
        }
    }
}

int Controls(HWND Form) {
    std::printf("window %s | %s\n", Utf8(WindowText(Form).c_str()).c_str(), Accessible(Form).c_str());
    for (HWND Child = ::GetWindow(Form, GW_CHILD); Child != nullptr;
         Child = ::GetWindow(Child, GW_HWNDNEXT)) {
        wchar_t Class[64] = {};
        ::GetClassNameW(Child, Class, 64);
        const bool IsButton = ::_wcsicmp(Class, L"Button") == 0;
        const bool Checked = IsButton && ::SendMessageW(Child, BM_GETCHECK, 0, 0) == BST_CHECKED;
        std::printf("%s %s %s %s | %s\n", Utf8(Class).c_str(), IsButton ? ButtonKind(Child) : "-",
                    Checked ? "checked" : "unchecked", Utf8(WindowText(Child).c_str()).c_str(),
                    Accessible(Child).c_str());
        if (::_wcsicmp(Class, TOOLBARCLASSNAMEW) == 0) {
            PrintToolButtons(Child);
        }
    }
    std::fflush(stdout);
    return 0;
}

int ToolBarExtent(HWND Form) {
    const HWND Bar = ::FindWindowExW(Form, nullptr, TOOLBARCLASSNAMEW, nullptr);
    if (Bar == nullptr) {
        return 1;
    }
    TRemoteMemory Remote(Bar, 4096);
    LONG Right = 0;
    const auto Count = static_cast<int>(::SendMessageW(Bar, TB_BUTTONCOUNT, 0, 0));
    for (int I = 0; I < Count; ++I) {
        TBBUTTON Button{};
        RECT Item{};
        if (::SendMessageW(Bar, TB_GETBUTTON, static_cast<WPARAM>(I), Remote.Address()) &&
            Remote.Read(&Button, sizeof Button) && (Button.fsStyle & BTNS_SEP) == 0 &&
            ::SendMessageW(Bar, TB_GETITEMRECT, static_cast<WPARAM>(I), Remote.Address()) &&
            Remote.Read(&Item, sizeof Item)) {
            Right = Item.right;
        }
    }
    RECT Client{};
    ::GetClientRect(Bar, &Client);
    std::printf("%ld %ld\n", Right, Client.right);
    std::fflush(stdout);
    return 0;
}

int Click(HWND Form, const char* Text) {
    for (HWND Child = ::GetWindow(Form, GW_CHILD); Child != nullptr;
         Child = ::GetWindow(Child, GW_HWNDNEXT)) {
        if (Utf8(WindowText(Child).c_str()) == Text && std::strcmp(ButtonKind(Child), "radio") == 0) {
            ::SendMessageW(Child, BM_CLICK, 0, 0);
            return 0;
        }
    }
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    ::CoInitialize(nullptr);
    HWND Form = ::FindWindowW(L"TavelkoForm", nullptr);
    if (Form == nullptr) {
        return 1;
    }
    const char* What = argc > 1 ? argv[1] : "";
    if (std::strcmp(What, "controls") == 0) {
        return Controls(Form);
    }
    if (std::strcmp(What, "toolbar") == 0) {
        return ToolBarExtent(Form);
    }
    if (std::strcmp(What, "click") == 0 && argc > 2) {
        return Click(Form, argv[2]);
    }
    std::fprintf(stderr, "unknown request\n");
    return 2;
}
