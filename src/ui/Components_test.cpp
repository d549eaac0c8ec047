#include "rtl/Exceptions.h"
#include "ui/Application.h"
#include "ui/ImageList.h"
#include "ui/RadioGroup.h"
#include "ui/RemoteControl.h"
#include "ui/ToolBar.h"
#include "ui/TrayIcon.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ui {
namespace {

struct TRecordingErrorBox : IErrorBox {
    std::vector<rtl::String> Messages;
    void ShowError(const rtl::String&, const rtl::String& Message) override { Messages.push_back(Message); }
};

// Records what a backend peer would be told.
struct TRecordingPeer : IPeer {
    std::vector<TChange>* Log;
    explicit TRecordingPeer(std::vector<TChange>* L) : Log(L) {}
    void Changed(TChange What) override { Log->push_back(What); }
};

class TTestForm : public TForm {
public:
    explicit TTestForm(TApplication& App) : TForm(App) {}
    TRadioGroup Group{this};
    TToolButton Button{this};
    TTrayIcon Tray{this};
    TImageList Images{this};
};

class ComponentsTest : public ::testing::Test {
protected:
    ComponentsTest() { App.SetErrorBox(&Box); }
    TRecordingErrorBox Box;
    TApplication App{u"Test"};
};

TEST(RadioGroupTest, ItemIndexIsLimitedToTheItems) {
    struct Case {
        int Set;
        int Expected;
    };
    const Case Cases[] = {{-5, -1}, {-1, -1}, {0, 0}, {19, 19}, {20, 19}, {1000, 19}, {-2147483647 - 1, -1}};
    TRadioGroup Group(nullptr);
    std::vector<rtl::String> Items;
    for (int I = 1; I <= 20; ++I) {
        Items.push_back(rtl::IntToStr(I));
    }
    Group.SetItems(Items);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Set);
        Group.SetItemIndex(C.Set);
        EXPECT_EQ(Group.ItemIndex(), C.Expected);
    }
    TRadioGroup Empty(nullptr);
    Empty.SetItemIndex(3);
    EXPECT_EQ(Empty.ItemIndex(), -1);
}

TEST(TrayIconTest, ShowsTheMainIconOnEachAppearanceAndTheIndexedImageAfterAChange) {
    TTrayIcon Tray(nullptr);
    std::vector<TChange> Log;
    Tray.SetPeer(std::make_unique<TRecordingPeer>(&Log));

    Tray.SetIconIndex(2);
    EXPECT_EQ(Tray.ShownImage(), 2);
    Tray.SetVisible(true);
    EXPECT_EQ(Tray.ShownImage(), TTrayIcon::kMainIcon);
    Log.clear();
    Tray.SetVisible(true); // already visible: nothing changes
    EXPECT_TRUE(Log.empty());
    EXPECT_EQ(Tray.ShownImage(), TTrayIcon::kMainIcon);
    Tray.SetIconIndex(0);
    EXPECT_EQ(Tray.ShownImage(), 0);
    Tray.SetIconIndex(1);
    EXPECT_EQ(Tray.ShownImage(), 1);
    EXPECT_EQ(Log, (std::vector<TChange>{TChange::Image, TChange::Image}));
}

TEST_F(ComponentsTest, ErrorsInHandlersGoToTheErrorBoxAndTheLoopGoesOn) {
    auto& Form = App.CreateForm<TTestForm>();
    int Calls = 0;
    Form.Button.OnClick = [&](TObject*) {
        ++Calls;
        if (Calls == 1) {
            throw rtl::EConvertError(u"'abc' は整数ではありません");
        }
        throw std::runtime_error("plain failure");
    };
    Form.Button.Click();
    Form.Button.Click();
    Form.Tray.OnDblClick = [](TObject*) {
        throw rtl::EFileError(u"cannot write");
    };
    Form.Tray.DblClick();
    EXPECT_EQ(Box.Messages,
              (std::vector<rtl::String>{u"'abc' は整数ではありません", u"plain failure", u"cannot write"}));
}

TEST_F(ComponentsTest, AnErrorInOnCreateIsShownAndTheFormIsStillCreated) {
    struct TFailingForm : TTestForm {
        explicit TFailingForm(TApplication& A) : TTestForm(A) {
            OnCreate = [this](TObject*) {
                Group.SetCaption(u"before");
                throw rtl::EDOMParseError(u"broken", u"r", 1, u"<");
            };
        }
    };
    auto& Form = App.CreateForm<TFailingForm>();
    EXPECT_EQ(App.MainForm(), &Form);
    EXPECT_EQ(Form.Group.Caption(), u"before");
    EXPECT_EQ(Box.Messages, std::vector<rtl::String>{u"broken"});
}

TEST_F(ComponentsTest, CloseQueryDecidesWhetherTheMainFormEndsTheApplication) {
    auto& Form = App.CreateForm<TTestForm>();
    App.Run(); // headless: shows the main form and returns
    ASSERT_TRUE(Form.Visible());

    Form.OnCloseQuery = [](TObject*, bool& CanClose) {
        CanClose = false;
    };
    Form.UserClose();
    EXPECT_FALSE(App.Terminated());

    Form.OnCloseQuery = [](TObject*, bool&) {
        throw rtl::EFileError(u"disk full");
    };
    Form.UserClose();
    EXPECT_FALSE(App.Terminated());
    EXPECT_EQ(Box.Messages, std::vector<rtl::String>{u"disk full"});
    // From inside a handler too the close shows its error once.
    Form.Button.OnClick = [&](TObject*) {
        Form.Close();
    };
    Form.Button.Click();
    EXPECT_FALSE(App.Terminated());
    EXPECT_EQ(Box.Messages.size(), 2U);

    Form.OnCloseQuery = [](TObject*, bool&) {
    };
    Form.Button.Click();
    EXPECT_TRUE(App.Terminated());
}

// The error box of a failed close runs a message loop of its own, in which the user may close again:
// by the close box, by "終了", or the session may end.
TEST_F(ComponentsTest, ASecondCloseWhileTheBoxOfAFailedOneIsUpQueriesNothing) {
    auto& Form = App.CreateForm<TTestForm>();
    int Queries = 0;
    Form.OnCloseQuery = [&](TObject*, bool&) {
        ++Queries;
        throw rtl::EFileError(u"disk full");
    };
    struct TBoxThatClosesAgain : IErrorBox {
        std::function<void()> Again;
        int Shown = 0;
        void ShowError(const rtl::String&, const rtl::String&) override {
            ++Shown;
            Again();
        }
    } Again;
    const std::pair<const char*, std::function<void()>> Seconds[] = {
        {"UserClose",
         [&] {
             Form.UserClose();
         }},
        {"Close from a handler",
         [&] {
             Form.Button.Click();
         }},
        {"CloseQuery",
         [&] {
             EXPECT_FALSE(Form.CloseQuery());
         }},
    };
    Form.Button.OnClick = [&](TObject*) {
        Form.Close();
    };
    App.SetErrorBox(&Again);
    for (const auto& [Name, Second] : Seconds) {
        SCOPED_TRACE(Name);
        Queries = 0;
        Again.Shown = 0;
        Again.Again = Second;
        Form.UserClose();
        EXPECT_EQ(Queries, 1);
        EXPECT_EQ(Again.Shown, 1);
        EXPECT_FALSE(Form.Closing()) << "the mark goes with the box";
        EXPECT_FALSE(App.Terminated());
    }
    // Once the box is gone a close is heard again.
    Form.OnCloseQuery = [&](TObject*, bool&) {
        ++Queries;
    };
    Form.UserClose();
    EXPECT_TRUE(App.Terminated());
}

TEST_F(ComponentsTest, ASecondFormHidesOnClose) {
    App.CreateForm<TTestForm>();
    auto& Second = App.CreateForm<TTestForm>();
    Second.Show();
    Second.Close();
    EXPECT_FALSE(Second.Visible());
    EXPECT_FALSE(App.Terminated());
}

TEST(RadioGroupTest, ItemsFillTheColumnsOneAfterTheOther) {
    struct TCase {
        int Items, Columns, Rows, ColumnsInUse;
    };
    const TCase Cases[] = {{20, 5, 4, 5}, {21, 5, 5, 5}, {3, 5, 1, 3}, {1, 1, 1, 1}, {0, 5, 0, 0}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Items) + " items in " + std::to_string(C.Columns) + " columns");
        TRadioGroup Group(nullptr);
        Group.SetItems(std::vector<rtl::String>(static_cast<std::size_t>(C.Items), u"x"));
        Group.SetColumns(C.Columns);
        EXPECT_EQ(Group.Rows(), C.Rows);
        EXPECT_EQ(Group.ColumnsInUse(), C.ColumnsInUse);
    }
}

// Controls made in the order client, top, none, top, with Tab orders 2, 0, 1, 0.
class TLayoutForm : public TForm {
public:
    explicit TLayoutForm(TApplication& App) : TForm(App) {
        Client.SetAlign(TAlign::alClient);
        Client.SetTabOrder(2);
        FirstTop.SetAlign(TAlign::alTop);
        Loose.SetTabOrder(1);
        SecondTop.SetAlign(TAlign::alTop);
    }
    TRadioGroup Client{this};
    TToolBar FirstTop{this};
    TTrayIcon Tray{this};
    TRadioGroup Loose{this};
    TToolBar SecondTop{this};
};

TEST_F(ComponentsTest, TheFormOrdersItsControlsForLayoutAndForTheKeyboard) {
    TLayoutForm Form(App);
    EXPECT_EQ(Form.ControlsInLayoutOrder(),
              (std::vector<TControl*>{&Form.FirstTop, &Form.SecondTop, &Form.Client, &Form.Loose}));
    EXPECT_EQ(Form.ControlsInTabOrder(),
              (std::vector<TControl*>{&Form.FirstTop, &Form.SecondTop, &Form.Loose, &Form.Client}));
}

// ---- requests from outside

// A form with the remote control that records the work it runs.
class TRemoteForm : public TForm {
public:
    explicit TRemoteForm(TApplication& App) : TForm(App) {
        Remote.SetActive(true);
        Remote.OnMove = [this](TObject*, const TRemoteMove& Move) {
            Work.push_back("move " + std::to_string(Move.Preset) + "+" + std::to_string(Move.Steps));
        };
        Remote.OnShow = [this](TObject*) {
            Work.push_back("show");
        };
    }
    TRemoteControl Remote{this};
    std::vector<std::string> Work;
};

// However many requests arrive before the work runs (while an apply holds the loop), one move does them
// all: a preset replaces what waits, /Next adds a step, /Show waits apart.
TEST_F(ComponentsTest, RequestsThatWaitMergeIntoOneMoveAndAShow) {
    using enum TRemoteVerb;
    struct Case {
        const char* Name;
        std::vector<TRemoteVerb> Requests;
        std::vector<std::string> Work;
    };
    const Case Cases[] = {
        {"one /Next", {rvNext}, {"move 0+1"}},
        {"two /Next, one move of two slots", {rvNext, rvNext}, {"move 0+2"}},
        {"a preset replaces the steps before it", {rvNext, rvNext, rvPreset2}, {"move 2+0"}},
        {"and the last preset wins", {rvPreset1, rvPreset2}, {"move 2+0"}},
        {"/Next after a preset steps on from it", {rvPreset1, rvNext, rvNext}, {"move 1+2"}},
        {"/Show apart, before the move", {rvNext, rvShow, rvNext, rvShow}, {"show", "move 0+2"}},
        {"/Show alone", {rvShow}, {"show"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TApplication Local(u"Test");
        auto& Form = Local.CreateForm<TRemoteForm>();
        for (TRemoteVerb Verb : C.Requests) {
            EXPECT_EQ(Form.Remote.Accept({Verb, {}}), TRemoteAnswer::raAccepted);
        }
        EXPECT_TRUE(Form.Remote.Waiting());
        EXPECT_TRUE(Form.Work.empty()) << "the sender has its answer before any work runs";
        // The backend runs Perform once for each request it accepted: the first does the work.
        for (std::size_t I = 0; I < C.Requests.size(); ++I) {
            Form.Remote.Perform();
        }
        EXPECT_EQ(Form.Work, C.Work);
        EXPECT_FALSE(Form.Remote.Waiting());
    }
}

// The check for a box when a request arrives is not enough: one accepted before a box came up must not run
// from the box's own loop and stack a second box on it. It waits until the box has closed; then the peer is
// told to run it from the message loop.
TEST_F(ComponentsTest, WorkAcceptedBeforeABoxCameUpWaitsUntilItHasClosed) {
    auto& Form = App.CreateForm<TRemoteForm>();
    std::vector<TChange> Told;
    Form.Remote.SetPeer(std::make_unique<TRecordingPeer>(&Told));
    struct TBoxThatRunsTheLoop : IErrorBox {
        TRemoteForm* Form = nullptr;
        std::optional<TRemoteAnswer> Answer;
        void ShowError(const rtl::String&, const rtl::String&) override {
            // What the backend has queued runs in the box's loop: the work posted for the earlier request,
            // then a new request.
            Form->Remote.Perform();
            Answer = Form->Remote.Accept({TRemoteVerb::rvNext, {}});
        }
    } Box;
    Box.Form = &Form;
    App.SetErrorBox(&Box);
    ASSERT_EQ(Form.Remote.Accept({TRemoteVerb::rvPreset1, {}}), TRemoteAnswer::raAccepted);
    App.HandleEvent([] { throw rtl::Exception(u"an earlier apply failed"); });
    EXPECT_TRUE(Form.Work.empty()) << "nothing ran while the box was up";
    EXPECT_EQ(Box.Answer, TRemoteAnswer::raRefused) << "and a request that came then was refused";
    EXPECT_EQ(Told, std::vector<TChange>{TChange::Waiting}) << "once the box was gone";
    Form.Remote.Perform();
    EXPECT_EQ(Form.Work, std::vector<std::string>{"move 1+0"});
}

TEST_F(ComponentsTest, ARemoteControlNotYetActiveOrAskedToRefuseAnswersSo) {
    auto& Form = App.CreateForm<TRemoteForm>();
    Form.Remote.SetActive(false);
    EXPECT_EQ(Form.Remote.Accept({TRemoteVerb::rvNext, {}}), TRemoteAnswer::raNotReady);
    Form.Remote.SetActive(true);
    Form.Remote.OnAccept = [](TObject*, const TRemoteRequest& Request) {
        return Request.Verb == TRemoteVerb::rvPreset2 ? TRemoteAnswer::raPresetUnknown
                                                      : TRemoteAnswer::raAccepted;
    };
    EXPECT_EQ(Form.Remote.Accept({TRemoteVerb::rvPreset1, {}}), TRemoteAnswer::raAccepted);
    EXPECT_EQ(Form.Remote.Accept({TRemoteVerb::rvPreset2, {}}), TRemoteAnswer::raPresetUnknown);
    Form.Remote.Perform();
    EXPECT_EQ(Form.Work, std::vector<std::string>{"move 1+0"}) << "the refused request changed nothing";
}

TEST(TitleTest, TitleComesFromTheExecutableName) {
    struct Case {
        rtl::StringView Path;
        rtl::StringView Title;
    };
    const Case Cases[] = {
        {u"C:\\Program Files\\Tavelko\\Tavelko.exe", u"Tavelko"},
        {u"C:\\x\\TAVELKO.EXE", u"Tavelko"},
        {u"/usr/bin/tavelko", u"tavelko"},
        {u"my.tool.exe", u"my"},
        {u"Ab.Cd", u"Ab"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Path));
        EXPECT_EQ(TitleFromExeName(C.Path), C.Title);
    }
}

} // namespace
} // namespace ui
