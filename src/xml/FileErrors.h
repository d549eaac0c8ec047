#pragma once
// The file errors of the XML document facility. Each message reads: what failed, the file name in double
// quotes, ": " and the reason; the system's own text where the system refused, else one of ours, worded
// alike on every platform.

#include "rtl/Exceptions.h"
#include "rtl/UString.h"

namespace xml {

// Reasons of our own.
inline constexpr rtl::StringView NotARegularFile = u"通常のファイルではありません";
inline constexpr rtl::StringView LargerThanMaxFileBytes = u"16 MiB を超えるファイルは読み込みません";

rtl::EFileError FileError(rtl::StringView What, const rtl::String& FileName, rtl::StringView Reason);

} // namespace xml
