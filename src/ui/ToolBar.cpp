#include "ui/ToolBar.h"

namespace ui {

void TToolButton::SetCaption(rtl::String Value) {
    if (Value != FCaption) {
        FCaption = std::move(Value);
        Changed(TChange::Caption);
    }
}

void TToolButton::Click() {
    if (OnClick) {
        Dispatch([this] { OnClick(this); });
    }
}

} // namespace ui
