#include "ui/Form.h"

#include "ui/Application.h"

#include <algorithm>
#include <exception>

namespace ui {

TForm::TForm(TApplication& Application) : TComponent(nullptr), FApplication(Application) {}

void TForm::SetCaption(rtl::String Value) {
    if (Value != FCaption) {
        FCaption = std::move(Value);
        Changed(TChange::Caption);
    }
}

void TForm::SetFont(TFont Value) {
    if (Value != FFont) {
        FFont = std::move(Value);
        Changed(TChange::Font);
    }
}

void TForm::Show() {
    if (!FVisible) {
        FVisible = true;
        Changed(TChange::Visible);
    }
}

void TForm::Hide() {
    if (FVisible) {
        FVisible = false;
        Changed(TChange::Visible);
    }
}

void TForm::BringToFront() {
    // The peers bring a window to the front whenever it is shown; told again, they do it again.
    if (FVisible) {
        Changed(TChange::Visible);
    }
}

void TForm::SetClientSize(int Width, int Height) {
    FClientWidth = Width;
    FClientHeight = Height;
}

namespace {

// Marks a close as under way for as long as it lives.
class TClosingMark {
public:
    explicit TClosingMark(bool& Closing) : FClosing(Closing) { FClosing = true; }
    ~TClosingMark() { FClosing = false; }
    TClosingMark(const TClosingMark&) = delete;
    TClosingMark& operator=(const TClosingMark&) = delete;

private:
    bool& FClosing;
};

} // namespace

bool TForm::RunCloseQuery() {
    bool CanClose = true;
    if (OnCloseQuery) {
        OnCloseQuery(this, CanClose);
    }
    return CanClose;
}

bool TForm::CloseQuery() {
    if (FClosing) {
        return false;
    }
    const TClosingMark Mark(FClosing);
    return RunCloseQuery();
}

void TForm::Close() {
    if (FClosing) {
        return;
    }
    bool CanClose = false;
    {
        // The mark stays while the error box is up: the box runs its own message loop, in which the
        // user can ask to close again.
        const TClosingMark Mark(FClosing);
        try {
            CanClose = RunCloseQuery();
        } catch (const std::exception& Error) {
            FApplication.ShowException(Error);
            return;
        }
    }
    if (!CanClose) {
        return;
    }
    if (FApplication.MainForm() == this) {
        FApplication.Terminate();
    } else {
        Hide();
    }
}

void TForm::UserClose() {
    FApplication.HandleEvent([this] { Close(); });
}

void TForm::DoCreate() {
    if (OnCreate) {
        FApplication.HandleEvent([this] { OnCreate(this); });
    }
}

// ---- where the controls stand and the order the keyboard walks them in

namespace {

std::vector<TControl*> ControlsOf(const TForm& Form) {
    std::vector<TControl*> Controls;
    for (TComponent* Component : Form.Components()) {
        if (auto* Control = dynamic_cast<TControl*>(Component)) {
            Controls.push_back(Control);
        }
    }
    return Controls;
}

} // namespace

std::vector<TControl*> TForm::ControlsInLayoutOrder() const {
    std::vector<TControl*> Controls = ControlsOf(*this);
    std::stable_partition(Controls.begin(), Controls.end(),
                          [](const TControl* C) { return C->Align() == TAlign::alTop; });
    return Controls;
}

std::vector<TControl*> TForm::ControlsInTabOrder() const {
    std::vector<TControl*> Controls = ControlsOf(*this);
    std::stable_sort(Controls.begin(), Controls.end(),
                     [](const TControl* A, const TControl* B) { return A->TabOrder() < B->TabOrder(); });
    return Controls;
}

} // namespace ui
