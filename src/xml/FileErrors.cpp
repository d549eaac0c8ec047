#include "xml/FileErrors.h"

#include "xml/FileSystem.h"

namespace xml {

static_assert(MaxFileBytes == 16u << 20, "LargerThanMaxFileBytes names the limit");

rtl::EFileError FileError(rtl::StringView What, const rtl::String& FileName, rtl::StringView Reason) {
    return rtl::EFileError(rtl::String(What) + u" \"" + FileName + u"\": " + rtl::String(Reason));
}

} // namespace xml
