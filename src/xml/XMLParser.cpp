#include "xml/XMLParser.h"

#include "rtl/Translation.h"

namespace xml {

namespace {

struct TParseErrorText {
    TParseErrorKind Kind;
    std::string_view Name;
    const char* Text; // a message id
};

constexpr TParseErrorText ParseErrorTexts[] = {
    {TParseErrorKind::NoElement, "no-element", rtl::TrNoop("ドキュメントの要素がありません")},
    {TParseErrorKind::Syntax, "syntax", rtl::TrNoop("XML の構文が正しくありません")},
    {TParseErrorKind::Truncated, "truncated", rtl::TrNoop("ドキュメントが途中で終わっています")},
    {TParseErrorKind::TagMismatch, "tag-mismatch", rtl::TrNoop("終了タグが開始タグと一致しません")},
    {TParseErrorKind::DuplicateAttribute, "duplicate-attribute", rtl::TrNoop("属性が重複しています")},
    {TParseErrorKind::JunkAfterElement, "junk-after-element",
     rtl::TrNoop("ドキュメントの要素の後に余分な内容があります")},
    {TParseErrorKind::UndefinedEntity, "undefined-entity", rtl::TrNoop("エンティティが定義されていません")},
    {TParseErrorKind::ExternalEntity, "external-entity", rtl::TrNoop("外部エンティティは読み込めません")},
    {TParseErrorKind::EntityExpansion, "entity-expansion", rtl::TrNoop("エンティティの展開が大きすぎます")},
    {TParseErrorKind::TooDeep, "too-deep", rtl::TrNoop("要素の入れ子が深すぎます")},
    {TParseErrorKind::UndeclaredPrefix, "undeclared-prefix",
     rtl::TrNoop("名前空間のプレフィックスが宣言されていません")},
    {TParseErrorKind::BadNamespaceDeclaration, "bad-namespace-declaration",
     rtl::TrNoop("名前空間の宣言が正しくありません")},
    {TParseErrorKind::BadName, "bad-name", rtl::TrNoop("名前が正しくありません")},
    {TParseErrorKind::Encoding, "encoding", rtl::TrNoop("文字のエンコードが正しくありません")},
};

const TParseErrorText& TextOf(TParseErrorKind Kind) {
    for (const auto& T : ParseErrorTexts) {
        if (T.Kind == Kind) {
            return T;
        }
    }
    return ParseErrorTexts[1];
}

} // namespace

rtl::String ParseErrorReason(TParseErrorKind Kind, const rtl::String& Detail) {
    rtl::String Reason = rtl::Tr(TextOf(Kind).Text);
    if (!Detail.empty()) {
        Reason += u" (" + Detail + u")";
    }
    return Reason;
}

bool ParseErrorKindOf(rtl::StringView Reason, TParseErrorKind& Kind) {
    for (const auto& T : ParseErrorTexts) {
        const rtl::String Text = rtl::Tr(T.Text);
        if (Reason.starts_with(Text) &&
            (Reason.size() == Text.size() ||
             (Reason.substr(Text.size()).starts_with(u" (") && Reason.ends_with(u")")))) {
            Kind = T.Kind;
            return true;
        }
    }
    return false;
}

std::string_view ParseErrorKindName(TParseErrorKind Kind) {
    return TextOf(Kind).Name;
}

rtl::EDOMParseError MakeParseError(const rtl::String& Reason, int Line, const rtl::String& LineText) {
    rtl::String Src = LineText.substr(0, 40);
    if (!Src.empty() && Src.back() >= 0xD800 && Src.back() <= 0xDBFF) {
        Src.pop_back(); // never cut a surrogate pair in half
    }
    // Three lines: the reason, the line's number and the start of its text.
    // TRANSLATORS: the line number (%1$s) in a file that does not parse.
    rtl::String Message = Reason + u"\r\n" + rtl::TrFormat("行: %1$s", {rtl::IntToStr(Line)}) + u"\r\n" + Src;
    return rtl::EDOMParseError(std::move(Message), Reason, Line, std::move(Src));
}

std::size_t FirstMalformedUtf8(std::string_view Text) {
    const auto Byte = [&](std::size_t I) {
        return static_cast<unsigned char>(Text[I]);
    };
    std::size_t I = 0;
    while (I < Text.size()) {
        const unsigned char B = Byte(I);
        std::size_t Length = 1;
        unsigned char Low = 0x80, High = 0xBF; // the range of the second byte
        if (B < 0x80) {
            ++I;
            continue;
        } else if (B >= 0xC2 && B <= 0xDF) {
            Length = 2;
        } else if (B >= 0xE0 && B <= 0xEF) {
            Length = 3;
            Low = B == 0xE0 ? 0xA0 : 0x80;
            High = B == 0xED ? 0x9F : 0xBF;
        } else if (B >= 0xF0 && B <= 0xF4) {
            Length = 4;
            Low = B == 0xF0 ? 0x90 : 0x80;
            High = B == 0xF4 ? 0x8F : 0xBF;
        } else {
            return I;
        }
        if (I + Length > Text.size() || Byte(I + 1) < Low || Byte(I + 1) > High)
            return I;
        for (std::size_t K = 2; K < Length; ++K)
            if ((Byte(I + K) & 0xC0) != 0x80)
                return I;
        I += Length;
    }
    return std::string_view::npos;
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
