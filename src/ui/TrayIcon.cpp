#include "ui/TrayIcon.h"

namespace ui {

void TTrayIcon::SetVisible(bool Value) {
    if (Value == FVisible) {
        return;
    }
    FVisible = Value;
    if (FVisible) {
        // The component has no icon of its own, so each new appearance falls back to the main icon.
        FShownImage = kMainIcon;
        Changed(TChange::Image);
    }
    Changed(TChange::Visible);
}

void TTrayIcon::SetIconIndex(int Value) {
    if (Value == FIconIndex) {
        return;
    }
    FIconIndex = Value;
    FShownImage = Value;
    Changed(TChange::Image);
}

void TTrayIcon::SetHint(rtl::String Value) {
    if (Value != FHint) {
        FHint = std::move(Value);
        Changed(TChange::Hint);
    }
}

void TTrayIcon::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    if (OnMouseDown) {
        Dispatch([&] { OnMouseDown(this, Button, Shift, X, Y); });
    }
}

void TTrayIcon::DblClick() {
    if (OnDblClick) {
        Dispatch([this] { OnDblClick(this); });
    }
}

} // namespace ui
