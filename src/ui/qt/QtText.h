#pragma once
// Conversions between the program's UTF-16 strings and QString.

#include "rtl/UString.h"

#include <QString>

namespace ui::qt {

inline QString ToQString(rtl::StringView Text) {
    return QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size()));
}

inline rtl::String FromQString(const QString& Text) {
    return rtl::String(reinterpret_cast<const char16_t*>(Text.utf16()),
                       static_cast<std::size_t>(Text.size()));
}

} // namespace ui::qt
