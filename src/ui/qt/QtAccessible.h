#pragma once
// What assistive technologies (AT-SPI on Linux) learn about the program's widgets beyond Qt's defaults.

namespace ui::qt {

// Exposes a form's window as a window (AT-SPI's frame) with its caption, rather than as the plain client
// area Qt makes of a top-level QWidget, which a screen reader does not announce as a window.
void InstallAccessibleFactory();

} // namespace ui::qt
