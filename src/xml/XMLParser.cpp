#include "xml/XMLParser.h"

namespace xml {

rtl::EDOMParseError MakeParseError(const rtl::String& Reason, int Line, const rtl::String& LineText) {
    rtl::String Src = LineText.substr(0, 40);
    if (!Src.empty() && Src.back() >= 0xD800 && Src.back() <= 0xDBFF) {
        Src.pop_back(); // never cut a surrogate pair in half
    }
    rtl::String Message = Reason + u"\r\n" + u"行" + u": " + rtl::IntToStr(Line) + u"\r\n" + Src;
    return rtl::EDOMParseError(std::move(Message), Reason, Line, std::move(Src));
}

rtl::String SourceLine(std::string_view Utf8, int Line) {
    std::size_t Begin = 0;
    for (int L = 1; L < Line; ++L) {
        const auto Lf = Utf8.find('\n', Begin);
        if (Lf == std::string_view::npos) {
            return {};
        }
        Begin = Lf + 1;
    }
    auto End = Utf8.find('\n', Begin);
    if (End == std::string_view::npos) {
        End = Utf8.size();
    }
    if (End > Begin && Utf8[End - 1] == '\r') {
        --End;
    }
    return rtl::Utf8ToString(Utf8.substr(Begin, End - Begin));
}

std::string SourceAsUtf8(std::string_view Bytes, bool& Utf16) {
    Utf16 = false;
    if (Bytes.size() >= 3 && Bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        return std::string(Bytes.substr(3));
    }
    if (Bytes.size() < 2) {
        return std::string(Bytes);
    }
    const bool MarkLe = Bytes[0] == '\xFF' && Bytes[1] == '\xFE';
    const bool MarkBe = Bytes[0] == '\xFE' && Bytes[1] == '\xFF';
    // Without a mark, a NUL among the first two bytes means UTF-16 too, the NUL giving the byte order, as
    // parsers detect it (no UTF-8 text holds a NUL). Such a text must reach the parser as UTF-8 like any
    // other, or the checks made on the text before parsing would not see what the parser reads.
    const bool Be = MarkBe || (!MarkLe && Bytes[0] == '\0');
    const bool Le = MarkLe || (!Be && Bytes[1] == '\0');
    if (!Le && !Be) {
        return std::string(Bytes);
    }
    Utf16 = true;
    rtl::String Text;
    Text.reserve(Bytes.size() / 2);
    std::size_t I = MarkLe || MarkBe ? 2 : 0;
    for (; I + 1 < Bytes.size(); I += 2) {
        const auto B0 = static_cast<unsigned char>(Bytes[I]);
        const auto B1 = static_cast<unsigned char>(Bytes[I + 1]);
        Text.push_back(static_cast<char16_t>(Le ? (B1 << 8 | B0) : (B0 << 8 | B1)));
    }
    std::string Out;
    Out.reserve(Text.size() + Text.size() / 2);
    for (std::size_t K = 0; K < Text.size(); ++K) {
        const char16_t C = Text[K];
        const bool High = C >= 0xD800 && C <= 0xDBFF;
        const bool Low = C >= 0xDC00 && C <= 0xDFFF;
        if (High && K + 1 < Text.size() && Text[K + 1] >= 0xDC00 && Text[K + 1] <= 0xDFFF) {
            Out += rtl::StringToUtf8(rtl::StringView(Text).substr(K, 2));
            ++K;
        } else if (High || Low) {
            Out.push_back('\xFF'); // a lone surrogate: let the parser report it at its line
        } else {
            Out += rtl::StringToUtf8(rtl::StringView(&Text[K], 1));
        }
    }
    if (I < Bytes.size()) {
        Out.push_back('\xFF'); // an odd trailing byte
    }
    return Out;
}

} // namespace xml
