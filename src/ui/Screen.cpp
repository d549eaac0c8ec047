#include "ui/Screen.h"

#include "ui/Backend.h"

namespace ui {

void TScreen::SetCursor(TCursor Value) {
    FCursor = Value;
    if (FBackend != nullptr) {
        FBackend->SetCursor(Value);
    }
}

void TScreen::Attach(IBackend* Backend) {
    FBackend = Backend;
    if (FBackend != nullptr) {
        FMenuFont.Name = FBackend->MenuFontName();
    }
}

} // namespace ui
