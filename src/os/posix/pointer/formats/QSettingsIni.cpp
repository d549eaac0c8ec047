#include "os/posix/pointer/formats/QSettingsIni.h"

#include "os/posix/pointer/formats/HexDigits.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace os::qsettings {

namespace {

// QDataStream's type numbers of Qt 4, which a version 4.0 stream carries.
constexpr std::uint32_t StreamDouble = 6;
constexpr std::uint32_t StreamFloat = 135;

constexpr std::string_view VariantStart = "@Variant(";

void AppendUtf8(std::string& Out, unsigned Code) {
    if (Code < 0x80) {
        Out += static_cast<char>(Code);
    } else if (Code < 0x800) {
        Out += static_cast<char>(0xc0 | (Code >> 6));
        Out += static_cast<char>(0x80 | (Code & 0x3f));
    } else {
        Out += static_cast<char>(0xe0 | (Code >> 12));
        Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3f));
        Out += static_cast<char>(0x80 | (Code & 0x3f));
    }
}

// The code points of UTF-8 text; a byte that starts no character counts as the character of its value.
std::vector<unsigned> CodePoints(std::string_view Text) {
    std::vector<unsigned> Codes;
    for (std::size_t I = 0; I < Text.size();) {
        const auto Lead = static_cast<unsigned char>(Text[I]);
        const int Length = Lead < 0x80             ? 1
                           : (Lead & 0xe0) == 0xc0 ? 2
                           : (Lead & 0xf0) == 0xe0 ? 3
                           : (Lead & 0xf8) == 0xf0 ? 4
                                                   : 0;
        unsigned Code = Length == 1   ? Lead
                        : Length == 2 ? Lead & 0x1fu
                        : Length == 3 ? Lead & 0x0fu
                                      : Lead & 0x07u;
        bool Valid = Length > 0 && I + static_cast<std::size_t>(Length) <= Text.size();
        for (int K = 1; Valid && K < Length; ++K) {
            const auto Next = static_cast<unsigned char>(Text[I + static_cast<std::size_t>(K)]);
            Valid = (Next & 0xc0) == 0x80;
            Code = (Code << 6) | (Next & 0x3fu);
        }
        Codes.push_back(Valid ? Code : Lead);
        I += Valid ? static_cast<std::size_t>(Length) : 1;
    }
    return Codes;
}

// A key of the file as QSettings reads it ("\" is "/", %XX and %UXXXX are characters), in UTF-8.
std::string UnescapeKey(std::string_view Key) {
    std::string Out;
    for (std::size_t I = 0; I < Key.size();) {
        if (Key[I] == '\\') {
            Out += '/';
            ++I;
            continue;
        }
        if (Key[I] != '%' || I + 1 == Key.size()) {
            Out += Key[I++];
            continue;
        }
        const bool Wide = Key[I + 1] == 'U';
        const std::size_t First = I + 1 + (Wide ? 1 : 0);
        const std::size_t Digits = Wide ? 4 : 2;
        unsigned Code = 0;
        bool Valid = First + Digits <= Key.size();
        for (std::size_t K = 0; Valid && K < Digits; ++K) {
            const int Digit = HexValue(Key[First + K]);
            Valid = Digit >= 0;
            Code = Code * 16 + static_cast<unsigned>(Digit);
        }
        if (!Valid) {
            Out += '%';
            ++I;
            continue;
        }
        AppendUtf8(Out, Code);
        I = First + Digits;
    }
    return Out;
}

// A path as QSettings compares them: no empty parts.
std::string Normalised(std::string_view Path) {
    std::string Out;
    for (const char C : Path)
        if (C != '/' || (!Out.empty() && Out.back() != '/'))
            Out += C;
    if (Out.ends_with('/'))
        Out.pop_back();
    return Out;
}

std::string_view Trimmed(std::string_view Text) {
    const auto First = Text.find_first_not_of(" \t\r");
    if (First == std::string_view::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(" \t\r") - First + 1);
}

// A value's text as QSettings reads it, each character one byte (QSettings' Latin-1 without a codec);
// none for a list (a "," outside quotes) or a character beyond one byte.
std::optional<std::string> UnescapeValue(std::string_view Value) {
    std::string Out;
    bool Quoted = false;
    std::size_t I = 0;
    while (I < Value.size() && (Value[I] == ' ' || Value[I] == '\t'))
        ++I;
    bool WasQuoted = false;
    std::size_t Keep = 0; // trailing spaces after this many bytes are not the value's
    while (I < Value.size()) {
        const char C = Value[I++];
        if (C == '"') {
            Quoted = !Quoted;
            WasQuoted = true;
            Keep = Out.size();
            continue;
        }
        if (!Quoted && (C == ',' || C == ';'))
            return C == ',' ? std::nullopt
                            : std::optional<std::string>(Out.substr(0, WasQuoted ? Out.size() : Keep));
        if (C != '\\') {
            Out += C;
            if (Quoted || (C != ' ' && C != '\t'))
                Keep = Out.size();
            continue;
        }
        if (I == Value.size())
            break;
        const char E = Value[I++];
        if (E == '\n' || E == '\r') {
            // A line break the backslash carried on, with the other half of a CRLF or LFCR, is dropped.
            if (I < Value.size() && (Value[I] == '\n' || Value[I] == '\r') && Value[I] != E)
                ++I;
            continue;
        }
        static constexpr std::pair<char, char> Named[] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                                          {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                                          {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
        const auto Found =
            std::find_if(std::begin(Named), std::end(Named), [E](auto P) { return P.first == E; });
        unsigned Code = 0;
        if (Found != std::end(Named)) {
            Out += Found->second;
        } else if (E == 'x' && I < Value.size() && HexValue(Value[I]) >= 0) {
            for (; I < Value.size() && HexValue(Value[I]) >= 0; ++I)
                Code = Code * 16 + static_cast<unsigned>(HexValue(Value[I]));
            if (Code > 0xff)
                return std::nullopt;
            Out += static_cast<char>(Code);
        } else if (E >= '0' && E <= '7') {
            Code = static_cast<unsigned>(E - '0');
            for (; I < Value.size() && Value[I] >= '0' && Value[I] <= '7'; ++I)
                Code = Code * 8 + static_cast<unsigned>(Value[I] - '0');
            if (Code > 0xff)
                return std::nullopt;
            Out += static_cast<char>(Code);
        } // any other escaped character is dropped, as QSettings drops it
        Keep = Out.size();
    }
    return Out.substr(0, WasQuoted ? Out.size() : Keep);
}

// The unsigned number of Bytes, most significant first; none unless there are exactly sizeof(T) bytes.
template <typename T> std::optional<T> BigEndian(std::string_view Bytes) {
    if (Bytes.size() != sizeof(T))
        return std::nullopt;
    T Bits = 0;
    for (const char B : Bytes)
        Bits = static_cast<T>((Bits << 8) | static_cast<unsigned char>(B));
    return Bits;
}

// One logical line of the file, as QSettings reads it (its readIniLine): its place, and for a key line the
// whole key it sets. A logical line goes on past a line break that a backslash escapes or that stands
// inside double quotes, and ends at a ";" outside quotes, where a comment runs to the end of the line.
struct TLine {
    std::size_t Start = 0;
    std::size_t End = 0;  // of the logical line, before its line break or comment
    std::size_t Next = 0; // where a line after it may start: after its comment, at its line break
    std::optional<std::string> Section; // a section header: the section it opens
    std::optional<std::string> Key;     // a key line: its whole key
    std::size_t ValueStart = 0;         // a key line: just after its "="
    std::string InSection;              // the section the line belongs to
    bool Open = false; // it runs to the end of the file inside quotes or after a backslash: a line added
                       // after it would be read as part of it
};

std::optional<std::string> SectionOf(std::string_view Header) {
    const auto Close = Header.find(']');
    std::string_view Name =
        Trimmed(Header.substr(1, Close == std::string_view::npos ? std::string_view::npos : Close - 1));
    const auto EqualsIgnoringCase = [](std::string_view A, std::string_view B) {
        return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
                   return std::tolower(static_cast<unsigned char>(X)) ==
                          std::tolower(static_cast<unsigned char>(Y));
               });
    };
    if (EqualsIgnoringCase(Name, "general"))
        return std::string();
    if (EqualsIgnoringCase(Name, "%general"))
        return std::string(Name.substr(1));
    return UnescapeKey(Name);
}

bool IniSpace(char C) {
    return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\v' || C == '\f';
}

std::vector<TLine> Parse(std::string_view Text) {
    std::vector<TLine> Lines;
    std::string Section;
    const std::size_t Size = Text.size();
    for (std::size_t I = 0;;) {
        std::size_t Start = I;
        while (Start < Size && IniSpace(Text[Start]))
            ++Start;
        bool Quoted = false;
        bool Escaping = false; // a backslash at the very end
        std::optional<std::size_t> Equals;
        for (I = Start; I < Size;) {
            const char C = Text[I++];
            if (C == '=') {
                if (!Quoted && !Equals)
                    Equals = I - 1;
            } else if (C == '\n' || C == '\r') {
                if (I == Start + 1)
                    ++Start;
                else if (!Quoted) {
                    --I;
                    break;
                }
            } else if (C == '\\') {
                if (I == Size) {
                    Escaping = true;
                } else {
                    const char E = Text[I++];
                    if (I < Size && ((E == '\n' && Text[I] == '\r') || (E == '\r' && Text[I] == '\n')))
                        ++I;
                }
            } else if (C == '"') {
                Quoted = !Quoted;
            } else if (C == ';') {
                if (I == Start + 1) { // a comment line
                    while (I < Size && Text[I] != '\n' && Text[I] != '\r')
                        ++I;
                    while (I < Size && IniSpace(Text[I]))
                        ++I;
                    Start = I;
                } else if (!Quoted) {
                    --I;
                    break;
                }
            }
        }
        if (Start >= I)
            return Lines;
        TLine Line;
        Line.Start = Start;
        Line.End = I;
        Line.Open = I == Size && (Quoted || Escaping);
        Line.Next = I;
        if (Line.Next < Size && Text[Line.Next] == ';')
            while (Line.Next < Size && Text[Line.Next] != '\n' && Text[Line.Next] != '\r')
                ++Line.Next;
        const std::string_view Content = Text.substr(Start, I - Start);
        if (Content[0] == '[') {
            Line.Section = SectionOf(Content);
            Section = *Line.Section;
        } else if (Equals) {
            Line.Key = Normalised(Section + "/" + UnescapeKey(Trimmed(Text.substr(Start, *Equals - Start))));
            Line.ValueStart = *Equals + 1;
        }
        Line.InSection = Section;
        Lines.push_back(std::move(Line));
    }
}

// The end of Line's value, before the spaces that end it.
std::size_t ValueEnd(std::string_view Text, const TLine& Line) {
    std::size_t End = Line.End;
    while (End > Line.ValueStart && (Text[End - 1] == ' ' || Text[End - 1] == '\t'))
        --End;
    return End;
}

} // namespace

std::string EscapeKey(std::string_view Key) {
    std::string Out;
    for (const unsigned Code : CodePoints(Key)) {
        if (Code == '/') {
            Out += '\\';
        } else if ((Code >= 'a' && Code <= 'z') || (Code >= 'A' && Code <= 'Z') ||
                   (Code >= '0' && Code <= '9') || Code == '_' || Code == '-' || Code == '.') {
            Out += static_cast<char>(Code);
        } else if (Code <= 0xff) {
            Out += '%';
            AppendHex(Out, Code, 2, true);
        } else {
            Out += "%U";
            AppendHex(Out, Code & 0xffff, 4, true);
        }
    }
    return Out;
}

std::string EscapeValue(std::string_view Text) {
    std::string Out;
    bool NeedsQuotes = false;
    bool EscapeNextIfDigit = false; // after \0 or \xhh, which would read a following hex digit as theirs
    for (const char C : Text) {
        const auto Code = static_cast<unsigned char>(C);
        NeedsQuotes |= C == ';' || C == ',' || C == '=';
        if (EscapeNextIfDigit && HexValue(C) >= 0) {
            Out += "\\x";
            AppendHex(Out, Code, 1, false);
            continue;
        }
        EscapeNextIfDigit = false;
        switch (C) {
        case '\0':
            Out += "\\0";
            EscapeNextIfDigit = true;
            break;
        case '\a':
            Out += "\\a";
            break;
        case '\b':
            Out += "\\b";
            break;
        case '\f':
            Out += "\\f";
            break;
        case '\n':
            Out += "\\n";
            break;
        case '\r':
            Out += "\\r";
            break;
        case '\t':
            Out += "\\t";
            break;
        case '\v':
            Out += "\\v";
            break;
        case '"':
        case '\\':
            Out += '\\';
            Out += C;
            break;
        default:
            if (Code <= 0x1f || Code >= 0x7f) {
                Out += "\\x";
                AppendHex(Out, Code, 1, false);
                EscapeNextIfDigit = true;
            } else {
                Out += C;
            }
        }
    }
    if (NeedsQuotes || (!Out.empty() && (Out.front() == ' ' || Out.back() == ' ')))
        Out = "\"" + Out + "\"";
    return Out;
}

std::string FloatValue(float Value) {
    std::string Bytes(VariantStart);
    for (const std::uint32_t Part : {StreamFloat, std::bit_cast<std::uint32_t>(Value)})
        for (int Shift = 24; Shift >= 0; Shift -= 8)
            Bytes += static_cast<char>((Part >> Shift) & 0xff);
    Bytes += ')';
    return EscapeValue(Bytes);
}

std::optional<double> NumberFrom(std::string_view Written) {
    const std::optional<std::string> Text = UnescapeValue(Written);
    if (!Text)
        return std::nullopt;
    std::optional<double> Number;
    if (Text->starts_with(VariantStart) && Text->ends_with(')') && Text->size() >= VariantStart.size() + 5) {
        const std::string_view Data =
            std::string_view(*Text).substr(VariantStart.size(), Text->size() - VariantStart.size() - 1);
        const auto Type = BigEndian<std::uint32_t>(Data.substr(0, 4));
        if (Type == StreamFloat) {
            if (const auto Bits = BigEndian<std::uint32_t>(Data.substr(4)))
                Number = std::bit_cast<float>(*Bits);
        } else if (Type == StreamDouble) {
            if (const auto Bits = BigEndian<std::uint64_t>(Data.substr(4)))
                Number = std::bit_cast<double>(*Bits);
        }
    } else if (!Text->starts_with('@')) {
        const std::string_view Digits = Trimmed(*Text);
        double Value = 0;
        const auto Result = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Value);
        if (!Digits.empty() && Result.ec == std::errc() && Result.ptr == Digits.data() + Digits.size())
            Number = Value;
    }
    if (Number && !std::isfinite(*Number))
        return std::nullopt;
    return Number;
}

std::optional<std::string> ReadValue(std::string_view Text, std::string_view Key) {
    const std::string Wanted = Normalised(Key);
    std::optional<std::string> Value;
    for (const TLine& Line : Parse(Text))
        if (Line.Key == Wanted)
            Value =
                std::string(Trimmed(Text.substr(Line.ValueStart, ValueEnd(Text, Line) - Line.ValueStart)));
    return Value;
}

std::optional<std::string> WriteValue(std::string_view Text, std::string_view Key, std::string_view Written) {
    const std::string Wanted = Normalised(Key);
    const auto Slash = Wanted.find('/');
    const std::string Section = Slash == std::string::npos ? std::string() : Wanted.substr(0, Slash);
    const std::string Rest = Slash == std::string::npos ? Wanted : Wanted.substr(Slash + 1);
    const std::vector<TLine> Lines = Parse(Text);

    std::string Out;
    std::size_t Copied = 0;
    bool Replaced = false;
    const TLine* LastOfSection = nullptr;
    for (const TLine& Line : Lines) {
        if (Line.Key == Wanted) {
            Out.append(Text.substr(Copied, Line.ValueStart - Copied));
            Out += Written;
            Copied = ValueEnd(Text, Line);
            Replaced = true;
        }
        if (Line.InSection == Section && (Line.Section || Line.Key))
            LastOfSection = &Line;
    }
    if (Replaced)
        return Out.append(Text.substr(Copied));
    const std::string NewLine = EscapeKey(Rest) + "=" + std::string(Written);
    if (LastOfSection != nullptr) {
        if (LastOfSection->Open)
            return std::nullopt;
        const std::size_t After = LastOfSection->Next;
        Out.append(Text.substr(0, After));
        Out += "\n" + NewLine;
        Out.append(Text.substr(After));
        if (After == Text.size())
            Out += '\n';
        return Out;
    }
    if (!Lines.empty() && Lines.back().Open)
        return std::nullopt;
    Out.append(Text);
    if (!Out.empty() && !Out.ends_with('\n'))
        Out += '\n';
    if (!Out.empty())
        Out += '\n';
    const std::string Header = Section.empty()        ? "General"
                               : Section == "General" ? "%General"
                                                      : EscapeKey(Section);
    Out += "[" + Header + "]\n" + NewLine + "\n";
    return Out;
}

} // namespace os::qsettings
