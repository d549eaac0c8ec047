#pragma once
// Small value types of the component layer: cursors, mouse buttons, alignment, fonts, requests from a
// later start.

#include "rtl/UString.h"

#include <cstdint>

namespace ui {

// Screen cursor identities; negative numbers are the system cursors.
using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHourGlass = -11;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// Modifier keys and buttons held during a mouse event, as a set of the flags below.
using TShiftState = std::uint8_t;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;
inline constexpr TShiftState ssDouble = 64;

// Where a control sits inside its form: along the top edge or over the room that is left.
enum class TAlign { alNone, alTop, alClient };

// bsDialog: fixed size, a close box, no minimise or maximise box.
enum class TBorderStyle { bsSizeable, bsDialog };

enum class TPosition { poDesigned, poScreenCenter };

enum class TToolButtonStyle { tbsButton, tbsSeparator };

// A font by family name and size in points.
struct TFont {
    rtl::String Name;
    int Size = 9;
    friend bool operator==(const TFont&, const TFont&) = default;
};

// What a later start asks of the running copy.
enum class TRemoteVerb { rvNext, rvPreset1, rvPreset2, rvShow };

struct TRemoteRequest {
    TRemoteVerb Verb = TRemoteVerb::rvShow;
    // The launcher's activation token for rvShow, so that the desktop lets the window come to the front;
    // may be empty.
    rtl::String ActivationToken;
};

// The running copy's answer to a request.
enum class TRemoteAnswer {
    raAccepted,
    // A message box is up: a request now would stack a second box on it.
    raRefused,
    // Nobody handles requests yet.
    raNotReady,
    // The preset asked for is not known: the file that holds it could not be read, or its content is no
    // integer.
    raPresetUnknown,
};

// The answers a later start gets from its attempt to reach the running copy. dlNoAnswer: the request was
// handed over, but no answer came in time, so the running copy may still act on it; dlUnreachable: nothing
// was handed over.
enum class TDelivery { dlDelivered, dlRefused, dlUnreachable, dlPresetUnknown, dlNoAnswer };

// The move of the slot in force that the requests waiting together ask for, merged so that it is applied
// once: to preset Preset (1 or 2; 0 starts from the slot in force), then Steps steps of the tray icon's
// cycle, one for each /Next after it.
struct TRemoteMove {
    int Preset = 0;
    int Steps = 0;
    friend bool operator==(const TRemoteMove&, const TRemoteMove&) = default;
};

struct TDeliveryResult {
    TDelivery Outcome = TDelivery::dlUnreachable;
    // Why it was not delivered, for the user (standard error on Linux); empty when delivered.
    rtl::String Reason;
};

// Which part of a component's state changed, so that its native peer can mirror it.
// Waiting: work of requests from outside waits for a box to close; the peer runs it from the message loop
// (TRemoteControl::Perform) once the box is gone.
enum class TChange { Caption, Visible, Font, ItemIndex, Items, Image, Hint, Status, Waiting };

} // namespace ui
