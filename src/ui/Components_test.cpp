#include "rtl/Exceptions.h"
#include "ui/Application.h"
#include "ui/ImageList.h"
#include "ui/RadioGroup.h"
#include "ui/ToolBar.h"
#include "ui/TrayIcon.h"

#include <gtest/gtest.h>

#include <functional>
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
