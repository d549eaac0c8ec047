#pragma once
// What the first command-line argument asks of the program.

#include "rtl/UString.h"
#include "ui/Types.h"

#include <optional>

namespace app {

enum class TStartVerb {
    // No argument, or one the program does not know: start shown, or show the running copy.
    svNone,
    // Exactly "/T": start hidden in the tray; a running copy is left alone.
    svTray,
    svNext,
    svPreset1,
    svPreset2,
    svShow,
};

// "/T" counts only as written; the verbs "/Next", "/Preset1", "/Preset2" and "/Show" regardless of case.
TStartVerb ParseStartVerb(rtl::StringView FirstArgument);

// The request a verb makes of the running copy; none for "/T". A start without a verb asks the running
// copy to show its window.
std::optional<ui::TRemoteVerb> RemoteVerbOf(TStartVerb Verb);

} // namespace app
