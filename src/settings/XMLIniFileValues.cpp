// The typed values of TXMLIniFile: one element per value, its text the value's text form and its Type
// attribute the kind's code. Readers go by the text alone and never look at Type.

#include "settings/XMLIniFiles.h"

#include "os/DateParser.h"
#include "os/EnvironmentExpander.h"
#include "rtl/BoolText.h"
#include "rtl/CurrencyText.h"
#include "rtl/DateTimeText.h"
#include "rtl/Exceptions.h"
#include "rtl/FloatText.h"
#include "rtl/FormatSettings.h"
#include "rtl/IntegerText.h"

namespace settings {

namespace {

// Every occurrence of From (ASCII letter case ignored) replaced by To, in one left-to-right pass; the text
// put in is not searched again.
rtl::String ReplaceAllText(const rtl::String& S, rtl::StringView From, rtl::StringView To) {
    rtl::String Out;
    Out.reserve(S.size());
    std::size_t I = 0;
    while (I < S.size()) {
        if (S.size() - I >= From.size() &&
            rtl::SameTextAscii(rtl::StringView(S).substr(I, From.size()), From)) {
            Out += To;
            I += From.size();
        } else {
            Out += S[I++];
        }
    }
    return Out;
}

rtl::String ReplaceAllExact(const rtl::String& S, rtl::StringView From, rtl::StringView To) {
    rtl::String Out;
    Out.reserve(S.size());
    std::size_t I = 0;
    for (std::size_t At; (At = S.find(From, I)) != rtl::String::npos; I = At + From.size()) {
        Out.append(S, I, At - I);
        Out += To;
    }
    Out.append(S, I, rtl::String::npos);
    return Out;
}

// The store's own escaping of string values, on top of the XML writer's: the Config.xml files in use hold
// strings escaped twice, and reading and writing them alike needs this level too. "&" goes first so that
// its output is not escaped again.
rtl::String EscapeString(const rtl::String& Value) {
    rtl::String Out;
    Out.reserve(Value.size());
    for (const char16_t C : Value) {
        switch (C) {
        case u'&':
            Out += u"&amp;";
            break;
        case u'>':
            Out += u"&gt;";
            break;
        case u'<':
            Out += u"&lt;";
            break;
        case u'"':
            Out += u"&quot;";
            break;
        default:
            Out += C;
        }
    }
    return Out;
}

// Undone in the opposite sense: "&amp;" last, so that an escaped "&gt;" ("&amp;gt;") comes back as "&gt;".
rtl::String UnescapeString(const rtl::String& Text) {
    if (Text.find(u'&') == rtl::String::npos)
        return Text;
    rtl::String S = ReplaceAllText(Text, u"&gt;", u">");
    S = ReplaceAllText(S, u"&lt;", u"<");
    S = ReplaceAllText(S, u"&quot;", u"\"");
    return ReplaceAllText(S, u"&amp;", u"&");
}

// The binary text cut at its commas. A piece that starts with a double quote runs to the closing quote, ""
// inside standing for one quote and a comma not cutting; what follows the closing quote up to the next comma
// belongs to the piece as well. Empty text has no pieces; a comma at the end leaves an empty last piece.
std::vector<rtl::String> SplitPieces(const rtl::String& Text) {
    std::vector<rtl::String> Pieces;
    if (Text.empty())
        return Pieces;
    std::size_t I = 0;
    for (;;) {
        rtl::String Piece;
        if (I < Text.size() && Text[I] == u'"')
            rtl::ExtractQuoted(Text, I, u'"', Piece);
        const std::size_t Comma = Text.find(u',', I);
        const std::size_t End = Comma == rtl::String::npos ? Text.size() : Comma;
        Piece.append(Text, I, End - I);
        Pieces.push_back(std::move(Piece));
        if (Comma == rtl::String::npos)
            return Pieces;
        I = Comma + 1;
    }
}

rtl::String TrimControls(const rtl::String& S) {
    std::size_t B = 0, E = S.size();
    while (B < E && S[B] <= u' ')
        ++B;
    while (E > B && S[E - 1] <= u' ')
        --E;
    return S.substr(B, E - B);
}

rtl::TDateTime TextToDateTime(const rtl::String& Text) {
    return os::TextToDateTime(Text, os::SystemDateParser(), rtl::FormatSettings());
}

constexpr char16_t HexDigits[] = u"0123456789ABCDEF";

} // namespace

void TXMLIniFile::ReadBinaryData(const rtl::String& TagName, rtl::TBytes& Buffer,
                                 const xml::IXMLNodePtr& ParentNode) const {
    const xml::IXMLNodePtr Node = FindChild(TagName, ParentNode);
    if (!Node) {
        Buffer.clear();
        return;
    }
    const rtl::String Text = ReplaceAllExact(ReplaceAllExact(Node->Text(), u"\r\n", u""), u" ", u"");
    const std::vector<rtl::String> Pieces = SplitPieces(Text);
    // A bad piece leaves the buffer at the length of all pieces, filled up to the pieces before it.
    Buffer.resize(Pieces.size());
    std::size_t Count = 0;
    for (const rtl::String& Piece : Pieces) {
        const rtl::String Digits = TrimControls(Piece);
        if (Digits.empty())
            continue;
        Buffer[Count++] = static_cast<std::uint8_t>(rtl::StrToInt(u"0x" + Digits) & 0xFF);
    }
    Buffer.resize(Count);
}

bool TXMLIniFile::ReadBool(const rtl::String& TagName, bool Default,
                           const xml::IXMLNodePtr& ParentNode) const {
    const xml::IXMLNodePtr Node = FindChild(TagName, ParentNode);
    return Node ? rtl::StrToBool(Node->Text(), rtl::FormatSettings()) : Default;
}

rtl::Currency TXMLIniFile::ReadCurrency(const rtl::String& TagName, rtl::Currency Default,
                                        const xml::IXMLNodePtr& ParentNode) const {
    const xml::IXMLNodePtr Node = FindChild(TagName, ParentNode);
    return Node ? rtl::StrToCurr(Node->Text(), rtl::FormatSettings()) : Default;
}

rtl::TDateTime TXMLIniFile::ReadDate(const rtl::String& TagName, rtl::TDateTime Default,
                                     const xml::IXMLNodePtr& ParentNode) const {
    const xml::IXMLNodePtr Node = FindChild(TagName, ParentNode);
    return Node ? TextToDateTime(Node->Text()) : Default;
}

rtl::TDateTime TXMLIniFile::ReadDateTime(const rtl::String& TagName, rtl::TDateTime Default,
                                         const xml::IXMLNodePtr& ParentNode) const {
    const xml::IXMLNodePtr Node = FindChild(TagName, ParentNode);
    return Node ? TextToDateTime(Node->Text()) : Default;
}

rtl::String TXMLIniFile::ReadExpandString(const rtl::String& TagName, const rtl::String& Default,
                                          const xml::IXMLNodePtr& ParentNode) const {
    return os::SystemEnvironmentExpander().Expand(ReadString(TagName, Default, ParentNode));
}

double TXMLIniFile::ReadFloat(const rtl::String& TagName, double Default,
                              const xml::IXMLNodePtr& ParentNode) const {
    const xml::IXMLNodePtr Node = FindChild(TagName, ParentNode);
    return Node ? rtl::StrToFloat(Node->Text(), rtl::FormatSettings()) : Default;
}

std::int64_t TXMLIniFile::ReadInt64(const rtl::String& TagName, std::int64_t Default,
                                    const xml::IXMLNodePtr& ParentNode) const {
    const xml::IXMLNodePtr Node = FindChild(TagName, ParentNode);
    return Node ? rtl::StrToInt64(Node->Text()) : Default;
}

std::int32_t TXMLIniFile::ReadInteger(const rtl::String& TagName, std::int32_t Default,
                                      const xml::IXMLNodePtr& ParentNode) const {
    const xml::IXMLNodePtr Node = FindChild(TagName, ParentNode);
    return Node ? rtl::StrToInt(Node->Text()) : Default;
}

rtl::String TXMLIniFile::ReadString(const rtl::String& TagName, const rtl::String& Default,
                                    const xml::IXMLNodePtr& ParentNode) const {
    const xml::IXMLNodePtr Node = FindChild(TagName, ParentNode);
    return Node ? UnescapeString(Node->Text()) : Default;
}

rtl::TDateTime TXMLIniFile::ReadTime(const rtl::String& TagName, rtl::TDateTime Default,
                                     const xml::IXMLNodePtr& ParentNode) const {
    const xml::IXMLNodePtr Node = FindChild(TagName, ParentNode);
    return Node ? TextToDateTime(Node->Text()) : Default;
}

namespace {

// Text first: on an element whose text cannot be set (a section), the error comes before anything changed.
void SetValue(const xml::IXMLNodePtr& Node, const rtl::String& Text, TXMLNodeType Type) {
    Node->SetText(Text);
    Node->SetAttribute(u"Type", static_cast<std::int32_t>(Type));
}

} // namespace

void TXMLIniFile::WriteCurrency(const rtl::String& TagName, rtl::Currency Value,
                                const xml::IXMLNodePtr& ParentNode) {
    const rtl::String Text = rtl::CurrToStr(Value, rtl::FormatSettings());
    SetValue(FindOrAddChild(TagName, ParentNode), Text, xdtCurrency);
}

void TXMLIniFile::WriteBinaryData(const rtl::String& TagName, const rtl::TBytes& Buffer,
                                  const xml::IXMLNodePtr& ParentNode) {
    rtl::String Text;
    Text.reserve(Buffer.size() * 3 + Buffer.size() / 8);
    for (std::size_t I = 0; I < Buffer.size(); ++I) {
        Text += HexDigits[Buffer[I] >> 4];
        Text += HexDigits[Buffer[I] & 0x0F];
        if (I + 1 < Buffer.size()) {
            Text += u',';
            if (I % 16 == 15)
                Text += u"\r\n";
        }
    }
    SetValue(FindOrAddChild(TagName, ParentNode), Text, xdtBinary);
}

void TXMLIniFile::WriteBool(const rtl::String& TagName, bool Value, const xml::IXMLNodePtr& ParentNode) {
    SetValue(FindOrAddChild(TagName, ParentNode), rtl::BoolToStr(Value), xdtBool);
}

void TXMLIniFile::WriteDate(const rtl::String& TagName, rtl::TDateTime Value,
                            const xml::IXMLNodePtr& ParentNode) {
    const rtl::String Text = rtl::DateToStr(Value, rtl::FormatSettings());
    SetValue(FindOrAddChild(TagName, ParentNode), Text, xdtDate);
}

void TXMLIniFile::WriteDateTime(const rtl::String& TagName, rtl::TDateTime Value,
                                const xml::IXMLNodePtr& ParentNode) {
    const rtl::String Text = rtl::DateTimeToStr(Value, rtl::FormatSettings());
    SetValue(FindOrAddChild(TagName, ParentNode), Text, xdtDateTime);
}

void TXMLIniFile::WriteExpandString(const rtl::String& TagName, const rtl::String& Value,
                                    const xml::IXMLNodePtr& ParentNode) {
    WriteString(TagName, Value, ParentNode);
    FindOrAddChild(TagName, ParentNode)->SetAttribute(u"Type", static_cast<std::int32_t>(xdtExpandString));
}

void TXMLIniFile::WriteFloat(const rtl::String& TagName, double Value, const xml::IXMLNodePtr& ParentNode) {
    const rtl::String Text = rtl::FloatToStr(Value, rtl::FormatSettings());
    SetValue(FindOrAddChild(TagName, ParentNode), Text, xdtFloat);
}

void TXMLIniFile::WriteInt64(const rtl::String& TagName, std::int64_t Value,
                             const xml::IXMLNodePtr& ParentNode) {
    SetValue(FindOrAddChild(TagName, ParentNode), rtl::IntToStr(Value), xdtInt64);
}

void TXMLIniFile::WriteInteger(const rtl::String& TagName, std::int32_t Value,
                               const xml::IXMLNodePtr& ParentNode) {
    SetValue(FindOrAddChild(TagName, ParentNode), rtl::IntToStr(Value), xdtInteger);
}

void TXMLIniFile::WriteString(const rtl::String& TagName, const rtl::String& Value,
                              const xml::IXMLNodePtr& ParentNode) {
    SetValue(FindOrAddChild(TagName, ParentNode), EscapeString(Value), xdtString);
}

void TXMLIniFile::WriteTime(const rtl::String& TagName, rtl::TDateTime Value,
                            const xml::IXMLNodePtr& ParentNode) {
    const rtl::String Text = rtl::TimeToStr(Value, rtl::FormatSettings());
    SetValue(FindOrAddChild(TagName, ParentNode), Text, xdtTime);
}

} // namespace settings
