#include "ui/ImageList.h"

namespace ui {

void TImageList::SetSize(int Width, int Height) {
    FWidth = Width;
    FHeight = Height;
}

} // namespace ui
