// The Windows side of the catalog. For now it shows every message id as it stands, the Japanese texts.

#include "rtl/Translation.h"

namespace rtl {

String Tr(const char* Id) {
    return Utf8ToString(Id);
}

void ChooseLanguage() {}

} // namespace rtl
