#pragma once
// The way in from outside: requests that a later start of the program hands to the running copy, and the
// status that the running copy offers to others (a status bar, a desktop's widget).

#include "ui/Component.h"

#include <cstdint>

namespace ui {

using TRemoteRequestEvent = std::function<void(TObject* Sender, const TRemoteRequest& Request)>;

class TRemoteControl : public TComponent {
public:
    using TComponent::TComponent;

    // The slot in force (0..2) and the speed last applied, or the one read at start. Setting them tells
    // the peer, which passes them on to those who watch.
    int Slot() const { return FSlot; }
    std::int32_t Speed() const { return FSpeed; }
    void SetStatus(int Slot, std::int32_t Speed);

    TRemoteRequestEvent OnRequest;

    // Input, in two steps so that the sender gets its answer before the work starts (which may open a
    // box and wait for the user): Accept answers at once; a backend then runs Perform for an accepted
    // request once it has answered.
    TRemoteAnswer Accept(const TRemoteRequest& Request);
    // Runs OnRequest; its errors go to the error box.
    void Perform(const TRemoteRequest& Request);

private:
    int FSlot = 0;
    std::int32_t FSpeed = 0;
};

} // namespace ui
