#pragma once
// The screen object: the cursor over all windows and the system's menu font.

#include "ui/Types.h"

namespace ui {

class IBackend;

class TScreen {
public:
    TCursor Cursor() const { return FCursor; }
    // Shows Cursor over all of the program's windows.
    void SetCursor(TCursor Value);
    // The system's menu font, asked of the backend at the first use (its window system starts after it
    // is attached); headless, and once set, the one set with SetMenuFont.
    const TFont& MenuFont() const;
    void SetMenuFont(TFont Value) {
        FMenuFont = std::move(Value);
        FMenuFontKnown = true;
    }

    // Called by the application when it gets a backend.
    void Attach(IBackend* Backend);

private:
    IBackend* FBackend = nullptr;
    TCursor FCursor = crDefault;
    mutable TFont FMenuFont{u"Segoe UI", 9};
    mutable bool FMenuFontKnown = false;
};

} // namespace ui
