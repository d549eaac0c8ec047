#include "rtl/win32/MessageCatalog.h"

namespace rtl {

namespace {

// The first word of a .mo file, as written on a machine of the same byte order.
constexpr std::uint32_t Magic = 0x950412de;
constexpr std::uint32_t SwappedMagic = 0xde120495;
// Magic, revision, count, offset of the ids' table, offset of the translations' table.
constexpr std::size_t HeaderBytes = 20;
// Each table entry: the string's length without its zero, and its offset.
constexpr std::size_t EntryBytes = 8;

std::uint32_t Swap(std::uint32_t W) {
    return (W >> 24) | ((W >> 8) & 0xff00) | ((W << 8) & 0xff0000) | (W << 24);
}

} // namespace

TMessageCatalog::TMessageCatalog(std::string_view Bytes) : FBytes(Bytes) {
    if (FBytes.size() < HeaderBytes)
        return;
    const std::uint32_t First = Word(0);
    if (First != Magic && First != SwappedMagic)
        return;
    FSwapped = First == SwappedMagic;
    // Revision 0 is the only major revision there is; the minor one (low half) adds nothing we read.
    if ((Word(4) >> 16) != 0)
        return;
    const std::size_t Count = Word(8);
    const std::size_t Originals = Word(12);
    const std::size_t Translations = Word(16);
    const auto TableFits = [&](std::size_t Offset) {
        return Offset <= FBytes.size() && Count <= (FBytes.size() - Offset) / EntryBytes;
    };
    if (!TableFits(Originals) || !TableFits(Translations))
        return;
    FOriginals = Originals;
    FTranslations = Translations;
    FCount = Count;
    for (std::size_t I = 0; I < Count; ++I) {
        if (!Entry(FOriginals + I * EntryBytes) || !Entry(FTranslations + I * EntryBytes)) {
            FCount = 0;
            return;
        }
    }
}

std::uint32_t TMessageCatalog::Word(std::size_t Offset) const {
    const auto* P = reinterpret_cast<const unsigned char*>(FBytes.data()) + Offset;
    const std::uint32_t W = std::uint32_t{P[0]} | std::uint32_t{P[1]} << 8 | std::uint32_t{P[2]} << 16 |
                            std::uint32_t{P[3]} << 24;
    return FSwapped ? Swap(W) : W;
}

std::optional<std::string_view> TMessageCatalog::Entry(std::size_t TableOffset) const {
    const std::size_t Length = Word(TableOffset);
    const std::size_t Offset = Word(TableOffset + 4);
    if (Offset > FBytes.size() || Length >= FBytes.size() - Offset || FBytes[Offset + Length] != '\0')
        return std::nullopt;
    return FBytes.substr(Offset, Length);
}

std::string_view TMessageCatalog::Original(std::size_t Index) const {
    return *Entry(FOriginals + Index * EntryBytes);
}

std::string_view TMessageCatalog::Translation(std::size_t Index) const {
    return *Entry(FTranslations + Index * EntryBytes);
}

std::optional<std::string_view> TMessageCatalog::Find(std::string_view Id) const {
    // msgfmt sorts the ids by their bytes, as std::string_view compares them.
    std::size_t Low = 0;
    std::size_t High = FCount;
    while (Low < High) {
        const std::size_t Middle = Low + (High - Low) / 2;
        const int Order = Original(Middle).compare(Id);
        if (Order == 0)
            return Translation(Middle);
        if (Order < 0)
            Low = Middle + 1;
        else
            High = Middle;
    }
    return std::nullopt;
}

} // namespace rtl
