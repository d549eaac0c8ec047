#pragma once
// The way in from outside: requests that a later start of the program hands to the running copy, and the
// status that the running copy offers to others (a status bar, a desktop's widget).

#include "ui/Component.h"

#include <cstdint>
#include <optional>

namespace ui {

using TRemoteAcceptEvent = std::function<TRemoteAnswer(TObject* Sender, const TRemoteRequest& Request)>;
using TRemoteMoveEvent = std::function<void(TObject* Sender, const TRemoteMove& Move)>;

class TRemoteControl : public TComponent {
public:
    using TComponent::TComponent;

    // The slot in force (0..2) and the speed last applied, or the one read at start. Setting them tells
    // the peer, which passes them on to those who watch.
    int Slot() const { return FSlot; }
    std::int32_t Speed() const { return FSpeed; }
    void SetStatus(int Slot, std::int32_t Speed);

    // Whether requests are taken; until then a later start hears that this copy is not ready and asks
    // again.
    bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }

    // Asked for each request that arrives while requests are taken and no box is up: any answer but
    // raAccepted goes back to the sender and drops the request. None takes every request.
    TRemoteAcceptEvent OnAccept;
    // The work of the requests that waited, run by Perform: the window shown, the slot moved.
    TNotifyEvent OnShow;
    TRemoteMoveEvent OnMove;

    // Input, in two steps so that the sender gets its answer before the work starts (which may open a
    // box and wait for the user): Accept answers at once and adds an accepted request to the work that
    // waits; a backend then runs Perform once it has answered.
    //
    // Requests that wait are merged, so that however many arrive while an apply runs, one more apply
    // does them all: /Preset1 or /Preset2 replaces the move that waits, /Next adds a step to it (two
    // /Next become one move of two slots), and /Show waits apart from the move.
    TRemoteAnswer Accept(const TRemoteRequest& Request);
    // Whether accepted work waits to be performed.
    bool Waiting() const { return FShow || FMove.has_value(); }
    // Runs the work that waits, the showing before the move, each as an event whose errors go to the error
    // box. While a box is up nothing runs: the work waits until the box has closed, then the peer is told
    // (TChange::Waiting) to run Perform again from the message loop.
    void Perform();

private:
    int FSlot = 0;
    std::int32_t FSpeed = 0;
    bool FActive = false;
    bool FShow = false;
    std::optional<TRemoteMove> FMove;
    bool FAfterBox = false;
};

} // namespace ui
