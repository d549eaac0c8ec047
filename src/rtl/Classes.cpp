#include "rtl/Classes.h"

#include "rtl/Exceptions.h"

namespace rtl {

const String& TStrings::operator[](int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(u"リストのインデックスが範囲を超えています (" + IntToStr(Index) + u")");
    return FItems[static_cast<std::size_t>(Index)];
}

} // namespace rtl
