#pragma once
// A compiled gettext catalog (a .mo file of msgfmt) read in place: the Windows program carries its
// catalogs inside the executable (BuiltInCatalogs.h) and looks texts up here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace rtl {

class TMessageCatalog {
public:
    // The catalog in Bytes, which must outlive it. Bytes that are no .mo file of either byte order, or whose
    // tables or strings reach past their end, give an empty catalog (Valid() false), which finds nothing.
    explicit TMessageCatalog(std::string_view Bytes);

    bool Valid() const { return FCount != 0; }
    // Messages held, the header (the empty id) included.
    std::size_t Count() const { return FCount; }
    // The id and the translation of message Index (0 to Count() - 1), in the catalog's order: sorted by id.
    std::string_view Original(std::size_t Index) const;
    std::string_view Translation(std::size_t Index) const;
    // The translation of Id: a binary search of the sorted ids. None when the catalog has no such message.
    std::optional<std::string_view> Find(std::string_view Id) const;

private:
    std::uint32_t Word(std::size_t Offset) const;
    // The string that the table entry at TableOffset describes, checked to lie inside the bytes and to end
    // with its terminating zero; none when it does not.
    std::optional<std::string_view> Entry(std::size_t TableOffset) const;

    std::string_view FBytes;
    bool FSwapped = false;
    std::size_t FCount = 0;
    std::size_t FOriginals = 0;
    std::size_t FTranslations = 0;
};

} // namespace rtl
