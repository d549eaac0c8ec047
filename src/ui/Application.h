#pragma once
// The application object: its forms, the screen, the error box and the message loop.

#include "ui/Backend.h"
#include "ui/Form.h"
#include "ui/Screen.h"

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ui {

class TApplication {
public:
    // Title: the text of the error box's title and of the tray icon's tip until a hint is set.
    explicit TApplication(rtl::String Title);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Attaches the native window system (not owned; it must outlive the forms). Without one the
    // application runs headless: Run returns at once and errors go to the error box set below.
    void SetBackend(IBackend* Backend);
    IBackend* Backend() const { return FBackend; }
    // Replaces the error box (not owned); null goes back to the backend's.
    void SetErrorBox(IErrorBox* ErrorBox) { FErrorBox = ErrorBox; }

    const rtl::String& Title() const { return FTitle; }
    TScreen& Screen() { return FScreen; }

    void Initialize();
    bool MainFormOnTaskBar() const { return FMainFormOnTaskBar; }
    void SetMainFormOnTaskBar(bool Value);
    void HideApplicationWindow();

    // Creates a form of class T with (*this, Args...), gives it its native windows, runs its OnCreate
    // (errors there are shown and the form is still created) and, for the first form, makes it the
    // main form. Errors of T's constructor pass to the caller. The application owns the form.
    template <class T, class... A> T& CreateForm(A&&... Args) {
        auto Form = std::make_unique<T>(*this, std::forward<A>(Args)...);
        T& Result = *Form;
        FForms.push_back(std::move(Form));
        if (FMainForm == nullptr) {
            FMainForm = &Result;
        }
        if (FBackend != nullptr) {
            FBackend->CreatePeers(Result);
        }
        Result.DoCreate();
        return Result;
    }
    TForm* MainForm() const { return FMainForm; }
    bool ShowMainForm() const { return FShowMainForm; }
    void SetShowMainForm(bool Value) { FShowMainForm = Value; }

    // Shows the main form when ShowMainForm is true, then runs the message loop until Terminate.
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }

    // Refills the process-wide format settings from the user's regional settings; set by the program,
    // run whenever the user changes those settings while the program runs.
    std::function<void()> OnRegionalSettingsChange;
    // Input from the window system: the user's regional settings changed. Runs OnRegionalSettingsChange;
    // its errors go to the error box.
    void RegionalSettingsChanged();

    // Runs Handler as an event handler: an rtl::Exception or std::exception escaping it is shown in the
    // error box and swallowed, so the message loop goes on.
    void HandleEvent(const std::function<void()>& Handler);
    // Shows the error's message in the error box.
    void ShowException(const std::exception& Error);
    // True while the error box is up: it runs a message loop of its own, in which input from outside
    // (a later start's request) must not open another box on top of it.
    bool ModalBoxShown() const { return FModalBoxes > 0; }
    // Runs Work once the last box that is up has closed, right after it closed.
    void AfterModalBoxes(std::function<void()> Work);

    // Lets Time pass in the user-interface thread while the program's windows answer what other programs
    // send them (a later start hears that this copy is not ready yet); no input and no posted work run
    // meanwhile. Headless it only sleeps.
    void Wait(std::chrono::milliseconds Time);

private:
    rtl::String FTitle;
    IBackend* FBackend = nullptr;
    IErrorBox* FErrorBox = nullptr;
    TScreen FScreen;
    std::vector<std::unique_ptr<TForm>> FForms;
    TForm* FMainForm = nullptr;
    bool FMainFormOnTaskBar = true;
    bool FShowMainForm = true;
    bool FTerminated = false;
    int FModalBoxes = 0;
    std::vector<std::function<void()>> FAfterBoxes;
};

// The application's title from the executable's path: the file name without folder and extension (cut
// at the first full stop), every character after the first in lower case.
rtl::String TitleFromExeName(rtl::StringView Path);

} // namespace ui
