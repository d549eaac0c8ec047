#include "ui/Form.h"

#include "ui/Application.h"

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

void TForm::SetClientSize(int Width, int Height) {
    FClientWidth = Width;
    FClientHeight = Height;
}

bool TForm::CloseQuery() {
    bool CanClose = true;
    if (OnCloseQuery) {
        OnCloseQuery(this, CanClose);
    }
    return CanClose;
}

void TForm::Close() {
    if (!CloseQuery()) {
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

} // namespace ui
