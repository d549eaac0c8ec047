#include "ui/RemoteControl.h"

#include "ui/Application.h"
#include "ui/Form.h"

#include <limits>
#include <utility>

namespace ui {

namespace {

bool BoxShown(TComponent& Component) {
    TForm* Form = Component.OwnerForm();
    return Form != nullptr && Form->Application().ModalBoxShown();
}

} // namespace

void TRemoteControl::SetStatus(int Slot, std::int32_t Speed) {
    if (Slot == FSlot && Speed == FSpeed) {
        return;
    }
    FSlot = Slot;
    FSpeed = Speed;
    Changed(TChange::Status);
}

TRemoteAnswer TRemoteControl::Accept(const TRemoteRequest& Request) {
    // A box runs a message loop of its own, which would take the request in and open a second box on
    // top of the first; the sender is told instead, also while the window is still being made.
    if (BoxShown(*this)) {
        return TRemoteAnswer::raRefused;
    }
    if (!FActive) {
        return TRemoteAnswer::raNotReady;
    }
    if (OnAccept) {
        if (const TRemoteAnswer Answer = OnAccept(this, Request); Answer != TRemoteAnswer::raAccepted) {
            return Answer;
        }
    }
    switch (Request.Verb) {
    case TRemoteVerb::rvShow:
        FShow = true;
        break;
    case TRemoteVerb::rvPreset1:
    case TRemoteVerb::rvPreset2:
        FMove = TRemoteMove{Request.Verb == TRemoteVerb::rvPreset1 ? 1 : 2, 0};
        break;
    case TRemoteVerb::rvNext:
        if (!FMove) {
            FMove = TRemoteMove{};
        }
        // No burst comes near the limit; it is kept only so that none can overflow.
        if (FMove->Steps < std::numeric_limits<int>::max()) {
            ++FMove->Steps;
        }
        break;
    }
    return TRemoteAnswer::raAccepted;
}

void TRemoteControl::Perform() {
    if (!Waiting()) {
        return;
    }
    if (BoxShown(*this)) {
        // Accepted before the box came up; run now, from the box's own loop, it could open a second box.
        if (!FAfterBox) {
            FAfterBox = true;
            OwnerForm()->Application().AfterModalBoxes([this] {
                FAfterBox = false;
                Changed(TChange::Waiting);
            });
        }
        return;
    }
    const bool Show = std::exchange(FShow, false);
    const std::optional<TRemoteMove> Move = std::exchange(FMove, std::nullopt);
    if (Show && OnShow) {
        Dispatch([&] { OnShow(this); });
    }
    if (Move && OnMove) {
        Dispatch([&] { OnMove(this, *Move); });
    }
}

} // namespace ui
