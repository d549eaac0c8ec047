#pragma once
// The pictures of the program, from the resources built into it.

#include "rtl/UString.h"

#include <QIcon>

namespace ui::qt {

// The picture of a named image resource.
QIcon ImageResource(const rtl::String& Name);

} // namespace ui::qt
