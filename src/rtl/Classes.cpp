#include "rtl/Classes.h"

#include "rtl/Exceptions.h"
#include "rtl/Translation.h"

namespace rtl {

const String& TStrings::operator[](int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(TrFormat("リストのインデックスが範囲を超えています (%1$s)", {IntToStr(Index)}));
    return FItems[static_cast<std::size_t>(Index)];
}

} // namespace rtl
