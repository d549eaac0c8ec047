// The notification-area icon against a stand-in for the shell: one that is not there yet (at log-on),
// one that takes an icon after its call gave up, one that was made again; keys on the icon; its picture
// at each display scale.

#include "ui/Application.h"
#include "ui/ImageList.h"
#include "ui/TrayIcon.h"
#include "ui/win32/Win32Api.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32TrayIcon.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace ui::win32 {
namespace {

// The colour pixels of an icon, with its width in front.
std::vector<std::uint32_t> IconPixels(HICON Icon) {
    ICONINFO Info{};
    if (Icon == nullptr || !::GetIconInfo(Icon, &Info)) {
        return {};
    }
    BITMAP Bitmap{};
    ::GetObjectW(Info.hbmColor, sizeof Bitmap, &Bitmap);
    std::vector<std::uint32_t> Pixels(static_cast<std::size_t>(Bitmap.bmWidth * Bitmap.bmHeight) + 1);
    Pixels[0] = static_cast<std::uint32_t>(Bitmap.bmWidth);
    BITMAPINFO Format{};
    Format.bmiHeader.biSize = sizeof Format.bmiHeader;
    Format.bmiHeader.biWidth = Bitmap.bmWidth;
    Format.bmiHeader.biHeight = -Bitmap.bmHeight;
    Format.bmiHeader.biPlanes = 1;
    Format.bmiHeader.biBitCount = 32;
    HDC Screen = ::GetDC(nullptr);
    ::GetDIBits(Screen, Info.hbmColor, 0, static_cast<UINT>(Bitmap.bmHeight), Pixels.data() + 1, &Format,
                DIB_RGB_COLORS);
    ::ReleaseDC(nullptr, Screen);
    ::DeleteObject(Info.hbmColor);
    ::DeleteObject(Info.hbmMask);
    return Pixels;
}

std::vector<std::uint32_t> ResourcePixels(const rtl::String& Name, int Size) {
    return IconPixels(LoadIconResource(Name, Size).Get());
}

// What the shell was told in one call.
struct TCall {
    DWORD Message;
    UINT Flags;
    std::wstring Tip;
    std::vector<std::uint32_t> Image;
    UINT Version;
};

// The notification area as Shell_NotifyIconW reaches it.
class TFakeShell {
public:
    bool Up = true;    // the notification area exists
    bool Late = false; // an add reports failure, yet the shell takes the icon
    bool Has = false;  // the shell shows the icon
    std::vector<TCall> Calls;

    BOOL Notify(DWORD Message, NOTIFYICONDATAW* Data) {
        Calls.push_back({Message, Data->uFlags, Data->szTip, IconPixels(Data->hIcon), Data->uVersion});
        switch (Message) {
        case NIM_ADD:
            if (!Up || Has) {
                return FALSE;
            }
            Has = true;
            return Late ? FALSE : TRUE;
        case NIM_MODIFY:
        case NIM_SETVERSION:
            return Up && Has;
        case NIM_DELETE:
            return std::exchange(Has, false);
        default:
            return FALSE;
        }
    }
    std::vector<DWORD> Messages() const {
        std::vector<DWORD> Result;
        for (const TCall& Call : Calls) {
            Result.push_back(Call.Message);
        }
        return Result;
    }
};

class TTrayForm : public TForm {
public:
    explicit TTrayForm(TApplication& Application) : TForm(Application) {
        SetCaption(u"Tavelko");
        SetClientSize(526, 426);
        Images.SetSize(32, 32);
        for (const char16_t* Name : {u"tray0", u"tray1", u"tray2"}) {
            Images.Add(Name);
        }
        Tray.SetIcons(&Images);
        Tray.OnDblClick = [this](TObject*) {
            ++DblClicks;
            ::Sleep(MoveMs);
        };
        Tray.OnMouseDown = [this](TObject*, TMouseButton Button, TShiftState, int, int) {
            if (Button == TMouseButton::mbRight) {
                ++RightPresses;
            }
        };
    }
    TImageList Images{this};
    TTrayIcon Tray{this};
    int DblClicks = 0;
    int RightPresses = 0;
    // How long moving to the next slot takes: applying the speed and the new picture.
    DWORD MoveMs = 0;
};

class Win32TrayIcon : public ::testing::Test {
protected:
    Win32TrayIcon() {
        SetShellNotifyIcon(
            [this](DWORD Message, NOTIFYICONDATAW* Data) { return Shell.Notify(Message, Data); });
        Application.SetBackend(&Backend);
        Form = &Application.CreateForm<TTrayForm>();
        Peer = static_cast<TWin32TrayIconPeer*>(Form->Tray.Peer());
    }
    ~Win32TrayIcon() override { SetShellNotifyIcon(nullptr); }

    int SmallIcon() const { return IconSize(SM_CXSMICON, DpiOfWindow(Peer->Window())); }
    void TaskbarCreated() {
        ::SendMessageW(Peer->Window(), ::RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    }
    // Input as the shell of version 4 sends it: the event in the low word, the icon in the high word,
    // the position in W.
    void ShellSends(UINT Event) {
        ASSERT_FALSE(Shell.Calls.empty());
        ::SendMessageW(Peer->Window(), WM_APP + 1, MAKEWPARAM(1200, 8), MAKELPARAM(Event, 1));
    }

    // Input on the icon as Explorer reports it, from a thread of its own and without waiting for the
    // answer, while this thread runs its message loop; kPause stands for a person's pause between two
    // quick presses.
    static constexpr UINT kPause = 0;
    void ShellReports(const std::vector<UINT>& Events) {
        std::atomic<bool> Done = false;
        std::thread Explorer([&] {
            for (const UINT Event : Events) {
                if (Event == kPause) {
                    ::Sleep(80);
                } else {
                    ::SendNotifyMessageW(Peer->Window(), WM_APP + 1, MAKEWPARAM(1200, 8),
                                         MAKELPARAM(Event, 1));
                }
            }
            Done = true;
        });
        // Until the last selection has had time to move.
        DWORD Quiet = 0;
        while (Quiet < 150) {
            const bool Idle = Done;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
            MSG Message;
            while (::PeekMessageW(&Message, nullptr, 0, 0, PM_REMOVE)) {
                ::DispatchMessageW(&Message);
            }
            Quiet = Idle ? Quiet + 10 : 0;
        }
        Explorer.join();
    }

    TFakeShell Shell;
    TWin32Backend Backend;
    TApplication Application{u"Tavelko"};
    TTrayForm* Form = nullptr;
    TWin32TrayIconPeer* Peer = nullptr;
};

constexpr UINT kAllFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;

TEST_F(Win32TrayIcon, AShellThatIsNotThereYetGetsTheIconAsItIsNowWhenTheTaskBarIsMade) {
    Shell.Up = false;
    Form->Tray.SetVisible(true); // "/T" at log-on, before the notification area
    EXPECT_FALSE(Peer->Added());
    EXPECT_EQ(Shell.Messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY})) << "a late add is looked for";
    Form->Tray.SetHint(u"Tavelko - 7");
    Form->Tray.SetIconIndex(1);
    EXPECT_FALSE(Peer->Added());
    for (const TCall& Call : Shell.Calls) {
        EXPECT_EQ(Call.Flags, kAllFlags) << "picture and tip with every call, call " << Call.Message;
    }
    EXPECT_TRUE(Form->Tray.Visible()) << "the component keeps its state";

    Shell.Up = true;
    Shell.Calls.clear();
    TaskbarCreated();
    ASSERT_EQ(Shell.Messages(), (std::vector<DWORD>{NIM_ADD, NIM_SETVERSION}));
    EXPECT_TRUE(Peer->Added());
    const TCall& Add = Shell.Calls[0];
    EXPECT_EQ(Add.Flags, kAllFlags);
    EXPECT_EQ(Add.Tip, L"Tavelko - 7");
    EXPECT_EQ(Add.Image, ResourcePixels(u"tray1", SmallIcon())) << "image 1 at the small icons' size";
    EXPECT_EQ(Shell.Calls[1].Version, static_cast<UINT>(NOTIFYICON_VERSION_4));
}

TEST_F(Win32TrayIcon, AnAddThatGaveUpWhileTheShellTookTheIconIsKept) {
    Shell.Late = true;
    Form->Tray.SetVisible(true);
    EXPECT_TRUE(Peer->Added());
    EXPECT_EQ(Shell.Messages(), (std::vector<DWORD>{NIM_ADD, NIM_MODIFY, NIM_SETVERSION}));
    EXPECT_EQ(Shell.Calls[0].Image, ResourcePixels(u"MAINICON", SmallIcon()))
        << "a new icon shows the main icon";
    Shell.Calls.clear();
    Form->Tray.SetIconIndex(2);
    EXPECT_EQ(Shell.Messages(), (std::vector<DWORD>{NIM_MODIFY})) << "no second icon";
    EXPECT_EQ(Shell.Calls[0].Image, ResourcePixels(u"tray2", SmallIcon()));
}

TEST_F(Win32TrayIcon, TheIconComesBackWhenTheShellLostItOrWasMadeAgain) {
    Form->Tray.SetVisible(true);
    Form->Tray.SetIconIndex(1);
    ASSERT_TRUE(Shell.Has);
    struct {
        const char* Name;
        bool Restart;
        std::vector<DWORD> Expected;
    } Cases[] = {
        // Explorer started again: it broadcasts that its task bar is new, and empty.
        {"task bar made again", true, {NIM_ADD, NIM_SETVERSION}},
        // The icon is gone without a word: the next change finds it missing and adds it.
        {"icon lost", false, {NIM_MODIFY, NIM_ADD, NIM_SETVERSION}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Shell.Has = false;
        Shell.Calls.clear();
        if (Case.Restart) {
            TaskbarCreated();
        } else {
            Form->Tray.SetHint(u"Tavelko - 5");
        }
        EXPECT_EQ(Shell.Messages(), Case.Expected);
        EXPECT_TRUE(Shell.Has);
        EXPECT_EQ(Shell.Calls.back().Image, ResourcePixels(u"tray1", SmallIcon()));
    }
}

TEST_F(Win32TrayIcon, AHiddenIconStaysOutOfANewTaskBar) {
    TaskbarCreated();
    EXPECT_TRUE(Shell.Calls.empty());
}

TEST_F(Win32TrayIcon, KeysOnTheIconDoWhatTheMouseDoes) {
    Form->Tray.SetVisible(true);
    struct {
        const char* Name;
        std::vector<UINT> Events;
        int DblClicks;
        int RightPresses;
    } Cases[] = {
        {"Enter or Space", {NIN_KEYSELECT}, 1, 0},
        {"Enter on an icon chosen by the mouse", {NIN_SELECT}, 1, 0},
        {"the context-menu key", {WM_CONTEXTMENU}, 0, 1},
        {"a left click", {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT}, 0, 0},
        {"a left double click",
         {WM_LBUTTONDOWN, WM_LBUTTONUP, NIN_SELECT, WM_LBUTTONDBLCLK, WM_LBUTTONUP, NIN_SELECT},
         1,
         0},
        {"a right click", {WM_RBUTTONDOWN, WM_MOUSEMOVE, WM_RBUTTONUP, WM_CONTEXTMENU}, 0, 1},
        {"a right double click", {WM_RBUTTONDOWN, WM_RBUTTONUP, WM_CONTEXTMENU, WM_RBUTTONDBLCLK}, 1, 1},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Form->DblClicks = 0;
        Form->RightPresses = 0;
        ShellReports(Case.Events);
        EXPECT_EQ(Form->DblClicks, Case.DblClicks);
        EXPECT_EQ(Form->RightPresses, Case.RightPresses);
        ShellSends(WM_MOUSEMOVE); // the cases do not lean on each other
    }
}

TEST_F(Win32TrayIcon, EachKeyPressMovesOneSlot) {
    Form->Tray.SetVisible(true);
    // Windows sends two key selections for one press of Enter, one for Space.
    const struct {
        const char* Name;
        std::vector<UINT> Events;
        DWORD MoveMs;
        int Moves;
    } Cases[] = {
        {"Enter", {NIN_KEYSELECT, NIN_KEYSELECT}, 0, 1},
        {"Enter while moving takes its time", {NIN_KEYSELECT, NIN_KEYSELECT}, 300, 1},
        {"Enter twice", {NIN_KEYSELECT, NIN_KEYSELECT, kPause, NIN_KEYSELECT, NIN_KEYSELECT}, 0, 2},
        {"Space twice", {NIN_KEYSELECT, kPause, NIN_KEYSELECT}, 0, 2},
        {"Space twice, the second while the first moves", {NIN_KEYSELECT, kPause, NIN_KEYSELECT}, 300, 2},
        {"Space three times", {NIN_KEYSELECT, kPause, NIN_KEYSELECT, kPause, NIN_KEYSELECT}, 0, 3},
        {"Enter on an icon chosen by the mouse", {NIN_SELECT, NIN_SELECT}, 0, 1},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Form->DblClicks = 0;
        Form->MoveMs = Case.MoveMs;
        ShellReports(Case.Events);
        EXPECT_EQ(Form->DblClicks, Case.Moves);
    }
}

TEST_F(Win32TrayIcon, ANewDisplayScaleGivesThePictureAtItsSize) {
    Form->Tray.SetVisible(true);
    Form->Tray.SetIconIndex(2);
    const struct {
        UINT Dpi;
        int Size;
    } Cases[] = {{120, 20}, {144, 24}, {192, 32}, {96, 16}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Dpi);
        Shell.Calls.clear();
        RECT Suggested{0, 0, 1, 1};
        ::SendMessageW(Peer->Window(), WM_DPICHANGED, MAKEWPARAM(Case.Dpi, Case.Dpi),
                       reinterpret_cast<LPARAM>(&Suggested));
        EXPECT_EQ(Peer->ImageSize(), Case.Size);
        ASSERT_EQ(Shell.Messages(), (std::vector<DWORD>{NIM_MODIFY}));
        ASSERT_FALSE(Shell.Calls[0].Image.empty());
        EXPECT_EQ(Shell.Calls[0].Image[0], static_cast<std::uint32_t>(Case.Size));
        EXPECT_EQ(Shell.Calls[0].Image, ResourcePixels(u"tray2", Case.Size))
            << "the picture drawn for the size";
    }
}

} // namespace
} // namespace ui::win32
