#include "ui/Component.h"

#include "ui/Application.h"
#include "ui/Form.h"

#include <algorithm>

namespace ui {

TComponent::TComponent(TComponent* Owner) : FOwner(Owner) {
    if (FOwner != nullptr) {
        FOwner->FComponents.push_back(this);
    }
}

TComponent::~TComponent() {
    // The peer goes first: it may still look at the component while it is torn down.
    FPeer.reset();
    if (FOwner != nullptr) {
        std::erase(FOwner->FComponents, this);
    }
}

TForm* TComponent::OwnerForm() {
    for (TComponent* C = this; C != nullptr; C = C->FOwner) {
        if (auto* Form = dynamic_cast<TForm*>(C)) {
            return Form;
        }
    }
    return nullptr;
}

void TComponent::Changed(TChange What) {
    if (FPeer) {
        FPeer->Changed(What);
    }
}

void TComponent::Dispatch(const std::function<void()>& Handler) {
    if (TForm* Form = OwnerForm()) {
        Form->Application().HandleEvent(Handler);
    } else {
        Handler();
    }
}

void TControl::SetCaption(rtl::String Value) {
    if (Value != FCaption) {
        FCaption = std::move(Value);
        Changed(TChange::Caption);
    }
}

} // namespace ui
