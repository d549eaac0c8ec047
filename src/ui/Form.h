#pragma once
// A top-level window owning its components.

#include "ui/Component.h"

#include <vector>

namespace ui {

class TApplication;

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TForm : public TComponent {
public:
    explicit TForm(TApplication& Application);

    TApplication& Application() const { return FApplication; }

    const rtl::String& Caption() const { return FCaption; }
    void SetCaption(rtl::String Value);
    const TFont& Font() const { return FFont; }
    // The components take the form's font.
    void SetFont(TFont Value);
    bool Visible() const { return FVisible; }
    void Show();
    void Hide();
    // Brings a shown form to the front and gives it the keyboard, as showing it does.
    void BringToFront();

    // Size of the client area in pixels at 96 dpi; the backend scales it with the display.
    int ClientWidth() const { return FClientWidth; }
    int ClientHeight() const { return FClientHeight; }
    void SetClientSize(int Width, int Height);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle Value) { FBorderStyle = Value; }
    TPosition Position() const { return FPosition; }
    void SetPosition(TPosition Value) { FPosition = Value; }

    TNotifyEvent OnCreate;
    TCloseQueryEvent OnCloseQuery;

    // Asks the form to close: runs the close query; an error there is shown in the error box and the form
    // stays. When the query allows it, the main form ends the application and any other form hides.
    // While a close is under way (Closing), a further one does nothing.
    void Close();
    // Runs OnCloseQuery with CanClose true and returns its answer; errors pass to the caller. While a
    // close is under way it runs nothing and returns false.
    bool CloseQuery();
    // True from the start of a close query until it has ended, the error box of a failed one included:
    // a second close meanwhile (the close box again, a session end) must not query and save once more.
    bool Closing() const { return FClosing; }

    // Input from the window system: the user asked to close the window (close box, Alt+F4, session end).
    // An error in the close query is shown in the error box and the window stays.
    void UserClose();
    // Runs OnCreate; an error ends the handler and is shown in the error box. Called by CreateForm.
    void DoCreate();

    // ---- where the controls stand and the order the keyboard walks them in, the same in every backend
    // The controls aligned to the top edge, stacked in order of creation, then the others in order of
    // creation; the one aligned to the client area takes what the top ones leave.
    std::vector<TControl*> ControlsInLayoutOrder() const;
    // The controls by their TabOrder, in order of creation where it is the same.
    std::vector<TControl*> ControlsInTabOrder() const;

private:
    // OnCloseQuery's answer, CanClose starting true.
    bool RunCloseQuery();

    TApplication& FApplication;
    rtl::String FCaption;
    TFont FFont{u"Segoe UI", 9};
    bool FVisible = false;
    bool FClosing = false;
    int FClientWidth = 0;
    int FClientHeight = 0;
    TBorderStyle FBorderStyle = TBorderStyle::bsSizeable;
    TPosition FPosition = TPosition::poDesigned;
};

} // namespace ui
