#include "ui/Screen.h"

#include "ui/Backend.h"

namespace ui {

void TScreen::SetCursor(TCursor Value) {
    FCursor = Value;
    if (FBackend != nullptr) {
        FBackend->SetCursor(Value);
    }
}

const TFont& TScreen::MenuFont() const {
    if (!FMenuFontKnown && FBackend != nullptr) {
        FMenuFont.Name = FBackend->MenuFontName();
        FMenuFontKnown = true;
    }
    return FMenuFont;
}

void TScreen::Attach(IBackend* Backend) {
    FBackend = Backend;
    FMenuFontKnown = false;
}

} // namespace ui
