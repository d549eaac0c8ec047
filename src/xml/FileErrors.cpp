#include "xml/FileErrors.h"

#include "xml/FileSystem.h"

namespace xml {

static_assert(MaxFileBytes == 16u << 20, "LargerThanMaxFileBytes names the limit");

rtl::String NotARegularFile() {
    // TRANSLATORS: the reason why a file cannot be opened: it is a folder, a device or the like.
    return rtl::Tr("通常のファイルではありません");
}

rtl::String LargerThanMaxFileBytes() {
    return rtl::Tr("16 MiB を超えるファイルは読み込みません");
}

rtl::EFileError FileError(const char* What, const rtl::String& FileName, rtl::StringView Reason) {
    return rtl::EFileError(rtl::TrFormat(What, {FileName, Reason}));
}

} // namespace xml
