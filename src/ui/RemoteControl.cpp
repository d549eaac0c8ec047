#include "ui/RemoteControl.h"

#include "ui/Application.h"
#include "ui/Form.h"

namespace ui {

void TRemoteControl::SetStatus(int Slot, std::int32_t Speed) {
    if (Slot == FSlot && Speed == FSpeed) {
        return;
    }
    FSlot = Slot;
    FSpeed = Speed;
    Changed(TChange::Status);
}

TRemoteAnswer TRemoteControl::Accept(const TRemoteRequest&) {
    // A box runs a message loop of its own, which would take the request in and open a second box on
    // top of the first; the sender is told instead, also while the window is still being made.
    TForm* Form = OwnerForm();
    if (Form != nullptr && Form->Application().ModalBoxShown()) {
        return TRemoteAnswer::raRefused;
    }
    return OnRequest ? TRemoteAnswer::raAccepted : TRemoteAnswer::raNotReady;
}

void TRemoteControl::Perform(const TRemoteRequest& Request) {
    if (OnRequest) {
        Dispatch([&] { OnRequest(this, Request); });
    }
}

} // namespace ui
