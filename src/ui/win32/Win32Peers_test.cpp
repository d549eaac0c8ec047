#include "rtl/Exceptions.h"
#include "ui/Application.h"
#include "ui/RadioGroup.h"
#include "ui/RemoteControl.h"
#include "ui/ToolBar.h"
#include "ui/win32/Win32Api.h"
#include "ui/win32/Win32Backend.h"
#include "ui/win32/Win32Form.h"
#include "ui/win32/Win32Remote.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <chrono>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace ui::win32 {
namespace {

class TRecordingErrorBox : public IErrorBox {
public:
    void ShowError(const rtl::String&, const rtl::String& Message) override { Messages.push_back(Message); }
    std::vector<rtl::String> Messages;
};

// The main window's layout in small: a tool bar along the top and twenty speeds in five columns.
class TTestForm : public TForm {
public:
    explicit TTestForm(TApplication& Application) : TForm(Application) {
        SetCaption(u"Tavelko");
        SetClientSize(526, 426);
        SetBorderStyle(TBorderStyle::bsDialog);
        Group.SetAlign(TAlign::alClient);
        Group.SetCaption(u"移動速度");
        Group.SetColumns(5);
        std::vector<rtl::String> Items;
        for (int I = 1; I <= 20; ++I) {
            Items.push_back(rtl::IntToStr(I));
        }
        Group.SetItems(std::move(Items));
        Group.SetTabOrder(0);
        Bar.SetAlign(TAlign::alTop);
        Bar.SetHeight(29);
        Bar.SetShowCaptions(true);
        Bar.SetTabOrder(1);
        Apply.SetCaption(u"更新");
        Apply.SetAutoSize(true);
        Separator.SetStyle(TToolButtonStyle::tbsSeparator);
        Separator.SetWidth(8);
        Set1.SetCaption(u"設定１");
        Set1.SetAutoSize(true);
        for (TToolButton* Button : {&Apply, &Separator, &Set1}) {
            Bar.Add(*Button);
        }
    }
    TRadioGroup Group{this};
    TToolBar Bar{this};
    TToolButton Apply{this};
    TToolButton Separator{this};
    TToolButton Set1{this};
    // Not active: the form is still being made.
    TRemoteControl Remote{this};
};

RECT ClientRectOf(HWND Child) {
    RECT Rect;
    ::GetWindowRect(Child, &Rect);
    ::MapWindowPoints(nullptr, ::GetParent(Child), reinterpret_cast<POINT*>(&Rect), 2);
    return Rect;
}

class Win32Peers : public ::testing::Test {
protected:
    void SetUp() override {
        Application.SetBackend(&Backend);
        Application.SetErrorBox(&Errors);
        Application.SetMainFormOnTaskBar(false);
        Form = &Application.CreateForm<TTestForm>();
        Window = static_cast<TWin32FormPeer*>(Form->Peer())->Window();
        Dpi = DpiOfWindow(Window);
        for (HWND Child = ::GetWindow(Window, GW_CHILD); Child != nullptr;
             Child = ::GetWindow(Child, GW_HWNDNEXT)) {
            wchar_t Class[64] = {};
            ::GetClassNameW(Child, Class, 64);
            const auto Style = ::GetWindowLongPtrW(Child, GWL_STYLE);
            if (std::wstring(Class) == TOOLBARCLASSNAMEW) {
                ToolBar = Child;
            } else if ((Style & BS_TYPEMASK) == BS_AUTORADIOBUTTON) {
                Items.push_back(Child);
            } else if ((Style & BS_TYPEMASK) == BS_GROUPBOX) {
                Frame = Child;
            }
        }
    }

    // Which items are checked and which one is the group's Tab stop.
    void ExpectShown(int Checked, int TabStop) {
        for (int I = 0; I < static_cast<int>(Items.size()); ++I) {
            SCOPED_TRACE(I);
            HWND Item = Items[static_cast<std::size_t>(I)];
            EXPECT_EQ(::SendMessageW(Item, BM_GETCHECK, 0, 0) == BST_CHECKED, I == Checked);
            EXPECT_EQ((::GetWindowLongPtrW(Item, GWL_STYLE) & WS_TABSTOP) != 0, I == TabStop);
        }
    }

    // Backend before the application: the forms go first.
    TWin32Backend Backend;
    TApplication Application{u"Tavelko"};
    TRecordingErrorBox Errors;
    TTestForm* Form = nullptr;
    HWND Window = nullptr;
    UINT Dpi = 96;
    HWND ToolBar = nullptr;
    HWND Frame = nullptr;
    std::vector<HWND> Items;
};

TEST_F(Win32Peers, LayoutFollowsTheFormAtTheDisplaysScale) {
    RECT Client;
    ::GetClientRect(Window, &Client);
    EXPECT_EQ(Client.right, Scale(526, Dpi));
    EXPECT_EQ(Client.bottom, Scale(426, Dpi));
    ASSERT_NE(ToolBar, nullptr);
    ASSERT_NE(Frame, nullptr);
    EXPECT_EQ(ClientRectOf(ToolBar).bottom, Scale(29, Dpi));
    const RECT Group = ClientRectOf(Frame);
    EXPECT_EQ(Group.top, Scale(29, Dpi));
    EXPECT_EQ(Group.bottom, Client.bottom);

    // The items fill the columns one after the other, four to a column, inside the frame.
    ASSERT_EQ(Items.size(), 20U);
    const RECT First = ClientRectOf(Items[0]);
    for (int I = 0; I < 20; ++I) {
        SCOPED_TRACE(I);
        const RECT Item = ClientRectOf(Items[static_cast<std::size_t>(I)]);
        const RECT Above = ClientRectOf(Items[static_cast<std::size_t>(I / 4 * 4)]);
        const RECT Left = ClientRectOf(Items[static_cast<std::size_t>(I % 4)]);
        EXPECT_EQ(Item.left, Above.left) << "same column as the first of its four";
        EXPECT_EQ(Item.top, Left.top) << "same row as its neighbour in the first column";
        EXPECT_EQ(Item.left - First.left, I / 4 * (First.right - First.left));
        EXPECT_EQ(Item.top - First.top, I % 4 * (First.bottom - First.top));
        EXPECT_GT(Item.top, Group.top);
        EXPECT_LE(Item.bottom, Group.bottom);
        EXPECT_LE(Item.right, Group.right);
    }
    // The Tab order walks the group before the tool bar, as the Tab orders say.
    EXPECT_EQ(::GetNextDlgTabItem(Window, nullptr, FALSE), Items[0]);
    EXPECT_EQ(::GetNextDlgTabItem(Window, Items[0], FALSE), ToolBar);
}

TEST_F(Win32Peers, ItemsShowTheGroupsSelectionAndReportTheUsers) {
    ASSERT_EQ(Items.size(), 20U);
    ExpectShown(-1, 0);
    const struct {
        int Index;
        int Shown;
    } Cases[] = {{19, 19}, {0, 0}, {25, 19}, {-1, -1}, {-7, -1}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Index);
        Form->Group.SetItemIndex(Case.Index);
        ExpectShown(Case.Shown, Case.Shown < 0 ? 0 : Case.Shown);
    }
    // A click on an item is the user's choice: the group takes it, and Tab enters the group there.
    ::SendMessageW(Items[4], BM_CLICK, 0, 0);
    EXPECT_EQ(Form->Group.ItemIndex(), 4);
    ExpectShown(4, 4);
}

TEST_F(Win32Peers, ToolButtonsClickAndSizeToTheirCaptions) {
    ASSERT_NE(ToolBar, nullptr);
    int Clicks = 0;
    Form->Set1.OnClick = [&](TObject* Sender) {
        EXPECT_EQ(Sender, &Form->Set1);
        ++Clicks;
    };
    RECT Button;
    ASSERT_TRUE(::SendMessageW(ToolBar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&Button)));
    RECT Gap;
    ASSERT_TRUE(::SendMessageW(ToolBar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&Gap)));
    EXPECT_EQ(Gap.right - Gap.left, Scale(8, Dpi)) << "the separator";

    const LPARAM Middle = MAKELPARAM((Button.left + Button.right) / 2, (Button.top + Button.bottom) / 2);
    ::SendMessageW(ToolBar, WM_LBUTTONDOWN, MK_LBUTTON, Middle);
    ::SendMessageW(ToolBar, WM_LBUTTONUP, 0, Middle);
    EXPECT_EQ(Clicks, 1);

    Form->Set1.SetCaption(u"設定１(10)");
    RECT Wider;
    ASSERT_TRUE(::SendMessageW(ToolBar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&Wider)));
    EXPECT_GT(Wider.right - Wider.left, Button.right - Button.left);
    wchar_t Text[32] = {};
    TBBUTTON Native{};
    ::SendMessageW(ToolBar, TB_GETBUTTON, 2, reinterpret_cast<LPARAM>(&Native));
    ::SendMessageW(ToolBar, TB_GETBUTTONTEXTW, static_cast<WPARAM>(Native.idCommand),
                   reinterpret_cast<LPARAM>(Text));
    EXPECT_EQ(std::wstring(Text), L"設定１(10)");
}

TEST_F(Win32Peers, TheApplicationWindowsButtonFollowsTheMainWindow) {
    EXPECT_EQ(::GetWindow(Window, GW_OWNER), Backend.ApplicationWindow());
    EXPECT_FALSE(::IsWindowVisible(Backend.ApplicationWindow()));
    Form->Show();
    EXPECT_TRUE(::IsWindowVisible(Window));
    EXPECT_TRUE(::IsWindowVisible(Backend.ApplicationWindow()));
    Form->Hide();
    EXPECT_FALSE(::IsWindowVisible(Window));
    EXPECT_FALSE(::IsWindowVisible(Backend.ApplicationWindow()));
    wchar_t Title[32] = {};
    ::GetWindowTextW(Backend.ApplicationWindow(), Title, 32);
    EXPECT_STREQ(Title, L"ui_win32_peers_test") << "the executable's name without its extension";
}

TEST_F(Win32Peers, AFailingCloseQueryBlocksAUserCloseButNotTheSessionEnd) {
    Form->OnCloseQuery = [](TObject*, bool&) {
        throw rtl::Exception(u"Config.xml は壊れています");
    };

    ::SendMessageW(Window, WM_CLOSE, 0, 0);
    EXPECT_EQ(Errors.Messages, std::vector<rtl::String>{u"Config.xml は壊れています"});
    EXPECT_TRUE(::IsWindow(Window));
    EXPECT_FALSE(Application.Terminated());

    // Windows asks whether the session may end: yes, without a box that would hold it up.
    EXPECT_EQ(::SendMessageW(Window, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(Errors.Messages.size(), 1U);
    ::SendMessageW(Window, WM_ENDSESSION, FALSE, 0);
    EXPECT_FALSE(Application.Terminated()) << "the end was called off";
    ::SendMessageW(Window, WM_ENDSESSION, TRUE, 0);
    EXPECT_TRUE(Application.Terminated());
}

TEST_F(Win32Peers, TheSessionEndAnswersYesWhateverTheCloseQueryThrows) {
    Form->OnCloseQuery = [](TObject*, bool&) {
        throw 42;
    };
    EXPECT_EQ(::SendMessageW(Window, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_TRUE(Errors.Messages.empty());
}

// While the error box of a failed close is up, its own message loop runs: the close box, the task-bar
// button's "close window" and the session end may all arrive.
TEST_F(Win32Peers, ASecondCloseWhileTheBoxOfAFailedOneIsUpQueriesNothing) {
    int Queries = 0;
    Form->OnCloseQuery = [&](TObject*, bool&) {
        ++Queries;
        throw rtl::Exception(u"Config.xml は壊れています");
    };
    struct TBoxThatClosesAgain : IErrorBox {
        HWND Main;
        HWND Root;
        LRESULT SessionAnswer = -1;
        void ShowError(const rtl::String&, const rtl::String&) override {
            ::SendMessageW(Main, WM_CLOSE, 0, 0);
            ::SendMessageW(Root, WM_CLOSE, 0, 0);
            SessionAnswer = ::SendMessageW(Main, WM_QUERYENDSESSION, 0, 0);
        }
    } Box;
    Box.Main = Window;
    Box.Root = Backend.ApplicationWindow();
    Application.SetErrorBox(&Box);
    ::SendMessageW(Window, WM_CLOSE, 0, 0);
    EXPECT_EQ(Queries, 1);
    EXPECT_EQ(Box.SessionAnswer, TRUE) << "the session is not held up";
    EXPECT_FALSE(Form->Closing());
    EXPECT_TRUE(::IsWindow(Window));
}

TEST_F(Win32Peers, ANewDisplayScaleKeepsTheClientAreaAndReloadsTheIcons) {
    for (const UINT NewDpi : {120U, 144U, 192U}) {
        SCOPED_TRACE(NewDpi);
        // Windows asks for the size first, then moves the window into the rectangle it made of it.
        SIZE Asked{};
        EXPECT_EQ(::SendMessageW(Window, kWmGetDpiScaledSize, NewDpi, reinterpret_cast<LPARAM>(&Asked)),
                  TRUE);
        const auto Style = static_cast<DWORD>(::GetWindowLongPtrW(Window, GWL_STYLE));
        const auto ExStyle = static_cast<DWORD>(::GetWindowLongPtrW(Window, GWL_EXSTYLE));
        const SIZE Expected =
            WindowSizeForClient({Scale(526, NewDpi), Scale(426, NewDpi)}, Style, ExStyle, NewDpi);
        EXPECT_EQ(Asked.cx, Expected.cx);
        EXPECT_EQ(Asked.cy, Expected.cy);
        RECT Suggested{40, 30, 40 + Asked.cx + 3, 30 + Asked.cy - 5}; // off by the system's rounding
        ::SendMessageW(Window, WM_DPICHANGED, MAKEWPARAM(NewDpi, NewDpi),
                       reinterpret_cast<LPARAM>(&Suggested));
        RECT Client;
        ::GetClientRect(Window, &Client);
        EXPECT_EQ(Client.right, Scale(526, NewDpi));
        EXPECT_EQ(Client.bottom, Scale(426, NewDpi));
        RECT Frame;
        ::GetWindowRect(Window, &Frame);
        EXPECT_EQ(Frame.left, 40);
        EXPECT_EQ(Frame.top, 30);
        for (const auto& [Which, Metric] :
             {std::pair{ICON_SMALL, SM_CXSMICON}, std::pair{ICON_BIG, SM_CXICON}}) {
            auto* Icon = reinterpret_cast<HICON>(::SendMessageW(Window, WM_GETICON, Which, 0));
            ICONINFO Info{};
            ASSERT_TRUE(::GetIconInfo(Icon, &Info));
            BITMAP Bitmap{};
            ::GetObjectW(Info.hbmColor, sizeof Bitmap, &Bitmap);
            ::DeleteObject(Info.hbmColor);
            ::DeleteObject(Info.hbmMask);
            EXPECT_EQ(Bitmap.bmWidth, IconSize(Metric, NewDpi)) << "icon " << Which;
        }
    }
    EXPECT_EQ(IconSize(SM_CXSMICON, 144), 24);
}

TEST_F(Win32Peers, AWindowShownAgainOffEveryMonitorIsCentredOnThePrimaryOne) {
    Form->Show();
    Form->Hide();
    // Where a monitor stood that has been taken away meanwhile.
    ::SetWindowPos(Window, nullptr, -30000, -30000, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Form->Show();
    MONITORINFO Primary{};
    Primary.cbSize = sizeof Primary;
    ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &Primary));
    RECT Frame;
    ::GetWindowRect(Window, &Frame);
    const RECT& Work = Primary.rcWork;
    EXPECT_NEAR((Frame.left + Frame.right) / 2, (Work.left + Work.right) / 2, 1);
    EXPECT_NEAR((Frame.top + Frame.bottom) / 2, (Work.top + Work.bottom) / 2, 1);
    // A window on a monitor stays where the user left it.
    Form->Hide();
    ::SetWindowPos(Window, nullptr, Work.left + 10, Work.top + 20, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    Form->Show();
    ::GetWindowRect(Window, &Frame);
    EXPECT_EQ(Frame.left, Work.left + 10);
    EXPECT_EQ(Frame.top, Work.top + 20);
}

TEST_F(Win32Peers, TheSessionEndRunsTheCloseQuery) {
    int Queries = 0;
    Form->OnCloseQuery = [&](TObject*, bool&) {
        ++Queries;
    };
    EXPECT_EQ(::SendMessageW(Window, WM_QUERYENDSESSION, 0, 0), TRUE);
    EXPECT_EQ(Queries, 1);
    Form->OnCloseQuery = [&](TObject*, bool& CanClose) {
        CanClose = false;
    };
    EXPECT_EQ(::SendMessageW(Window, WM_QUERYENDSESSION, 0, 0), FALSE) << "a query that says no is heard";
}

// The start waits up to 5 s for a Config.xml that another program holds, before the message loop runs. A
// later start's request meanwhile is answered that this copy is not ready, so that it asks again within its
// time; it once went unanswered until the later start gave up.
TEST_F(Win32Peers, ALaterStartsRequestDuringAWaitOfTheStartHearsThatTheCopyIsNotReady) {
    TRemoteRecord Record;
    Record.Verb = static_cast<std::uint32_t>(TRemoteVerb::rvNext);
    COPYDATASTRUCT Data{kRemoteTag, sizeof Record, &Record};
    std::optional<DWORD_PTR> Answer;
    // A start's thread has just made its window. This one may not have looked at its queue since a test
    // seconds ago, and Windows takes a thread that has not for 5 s, and is not waiting on it, for hung: the
    // later start's send would then give up at once if it came before the wait below.
    MSG Message;
    ::PeekMessageW(&Message, nullptr, 0, 0, PM_NOREMOVE);
    std::thread Later([&] {
        DWORD_PTR Reply = 0;
        if (::SendMessageTimeoutW(Window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&Data), SMTO_ABORTIFHUNG,
                                  2000, &Reply) != 0) {
            Answer = Reply;
        }
    });
    Application.Wait(std::chrono::milliseconds(2500));
    Later.join();
    EXPECT_EQ(Answer, static_cast<DWORD_PTR>(rrNotReady));
}

// Any program on the desktop may send WM_COPYDATA, also without a COPYDATASTRUCT; it once ended the program.
TEST_F(Win32Peers, AWmCopyDataWithoutARecordIsIgnored) {
    EXPECT_EQ(::SendMessageW(Window, WM_COPYDATA, 0, 0), rrIgnored);
    Form->Remote.SetActive(true);
    EXPECT_EQ(::SendMessageW(Window, WM_COPYDATA, 0, 0), rrIgnored);
}

} // namespace
} // namespace ui::win32
