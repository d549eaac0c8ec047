#include "os/posix/pointer/formats/KConfigText.h"

#include "os/posix/pointer/formats/HexDigits.h"

#include <algorithm>
#include <vector>

namespace os::kconfig {

namespace {

constexpr char GroupSeparator = '\x1d';

void AppendHexEscape(std::string& Out, unsigned char Byte) {
    Out += "\\x";
    AppendHex(Out, Byte, 2, false);
}

// The bytes of one UTF-8 character while it is being read, as KConfig's writer collects them: a complete
// character is written as it is, anything else as \xNN escapes.
class TUtf8Char {
public:
    // Whether Byte continues (or starts) a character.
    bool Add(unsigned char Byte) {
        if (FCount == 0) {
            if (Byte > 0xc1 && (Byte & 0xe0) == 0xc0)
                FLength = 2;
            else if ((Byte & 0xf0) == 0xe0)
                FLength = 3;
            else if (Byte < 0xf5 && (Byte & 0xf8) == 0xf0)
                FLength = 4;
            else
                return false;
        } else if (FCount < 4 && (Byte & 0xc0) == 0x80) {
            if (FCount == 1) {
                if (FLength == 3 && FBytes[0] == 0xe0 && Byte < 0xa0)
                    return false; // overlong
                if (FLength == 4 &&
                    ((FBytes[0] == 0xf0 && Byte < 0x90) || (FBytes[0] == 0xf4 && Byte > 0x8f)))
                    return false; // overlong, or beyond U+10FFFF
            }
        } else {
            return false;
        }
        FBytes[FCount++] = Byte;
        return true;
    }
    bool Complete() const { return FCount > 0 && FCount == FLength; }
    // Writes what was collected: as it is when complete, else escaped.
    void Flush(std::string& Out) {
        for (int I = 0; I < FCount; ++I)
            if (Complete())
                Out += static_cast<char>(FBytes[I]);
            else
                AppendHexEscape(Out, FBytes[I]);
        FCount = 0;
    }

private:
    unsigned char FBytes[4] = {};
    int FCount = 0;
    int FLength = 0;
};

std::string_view Trimmed(std::string_view Text) {
    const auto First = Text.find_first_not_of(" \t\r\n\v\f");
    if (First == std::string_view::npos)
        return {};
    return Text.substr(First, Text.find_last_not_of(" \t\r\n\v\f") - First + 1);
}

// One line of a file as KConfig reads it.
struct TLine {
    std::size_t Start = 0; // of the line in the text
    std::size_t End = 0;   // of its content, before "\n"
    enum { Other, Header, Entry } Kind = Other;
    std::string_view Group; // the group it belongs to (a header: the group it opens)
    std::string Key;        // unescaped, without locale and flags
    bool Localised = false;
    bool Deleted = false;
    bool Immutable = false;      // the entry's own [$i], or its group's
    std::string_view Value;      // as written, trimmed
    bool FileImmutable = false;  // a "[$i]" alone on a line, here or before
    bool GroupImmutable = false; // a header: the group it opens is marked [$i]
};

// The header "[A][B]" or "[A][$i]": the group it opens; none for a line KConfig rejects.
std::optional<std::string> ParseHeader(std::string_view Line, bool& FileImmutable, bool& GroupImmutable) {
    std::string Name;
    std::size_t Start = 1;
    std::size_t End = 0;
    do {
        End = Line.find(']', Start);
        if (End == std::string_view::npos)
            return std::nullopt;
        if (End + 1 == Line.size() && Start + 2 == End && Line.substr(Start, 2) == "$i") {
            (Name.empty() ? FileImmutable : GroupImmutable) = true;
        } else {
            if (!Name.empty())
                Name += GroupSeparator;
            Name += Unescape(Line.substr(Start, End - Start));
        }
        Start = End + 2;
    } while (Start <= Line.size() && Line[End + 1] == '[');
    return Name;
}

// Fills Entry from "Key[locale][$flags]=Value"; false for a line KConfig rejects.
bool ParseEntry(std::string_view Line, TLine& Entry) {
    const auto Equals = Line.find('=');
    std::string_view Key = Trimmed(Line.substr(0, Equals));
    if (Equals != std::string_view::npos)
        Entry.Value = Trimmed(Line.substr(Equals + 1));
    bool HasLocale = false;
    for (auto Open = Key.rfind('['); Open != std::string_view::npos; Open = Key.rfind('[')) {
        const auto Close = Key.find(']', Open);
        if (Close == std::string_view::npos)
            return false;
        if (Close > Open + 1 && Key[Open + 1] == '$') {
            for (const char Flag : Key.substr(Open + 2, Close - Open - 2)) {
                Entry.Immutable |= Flag == 'i';
                Entry.Deleted |= Flag == 'd';
            }
        } else {
            if (HasLocale)
                return false;
            HasLocale = true;
        }
        Key = Key.substr(0, Open);
    }
    if (Equals == std::string_view::npos && !Entry.Deleted)
        return false;
    Entry.Localised = HasLocale;
    Entry.Key = Unescape(Key);
    return !Entry.Key.empty();
}

// Calls Visit with each line of Text in turn. One line at a time, so that a file costs little more than
// its own bytes however many lines it has; entries are read in Wanted's group only, and are Other elsewhere.
template <typename TVisit> void ForEachLine(std::string_view Text, std::string_view Wanted, TVisit Visit) {
    std::string Group; // KConfig's "<default>" group before any header: never one of ours
    bool FileImmutable = false;
    bool GroupImmutable = false;
    for (std::size_t Start = 0; Start < Text.size();) {
        TLine Line;
        Line.Start = Start;
        Line.End = std::min(Text.find('\n', Start), Text.size());
        Start = Line.End + 1;
        const std::string_view Content = Trimmed(Text.substr(Line.Start, Line.End - Line.Start));
        const bool Comment = Content.empty() || Content[0] == '#';
        if (!Comment && Content[0] == '[') {
            GroupImmutable = FileImmutable;
            if (auto Name = ParseHeader(Content, FileImmutable, GroupImmutable)) {
                Group = std::move(*Name);
                Line.Kind = TLine::Header;
                Line.GroupImmutable = GroupImmutable;
            }
        } else if (!Comment && !Group.empty() && Group == Wanted && ParseEntry(Content, Line)) {
            Line.Kind = TLine::Entry;
            Line.Immutable |= GroupImmutable;
        }
        Line.Group = Group;
        Line.FileImmutable = FileImmutable;
        Visit(static_cast<const TLine&>(Line));
    }
}

bool Sets(const TLine& Line, std::string_view Group, std::string_view Key) {
    return Line.Kind == TLine::Entry && !Line.Localised && Line.Group == Group && Line.Key == Key;
}

std::string Header(std::string_view Group) {
    std::string Out;
    for (std::size_t Start = 0;;) {
        const auto End = std::min(Group.find(GroupSeparator, Start), Group.size());
        std::string_view Part = Group.substr(Start, End - Start);
        Out += '[';
        // A last part that reads as "$flags" would be taken for them.
        if (End == Group.size() && Part.starts_with('$') && Part.size() <= 10 &&
            Part.substr(1).find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string_view::npos) {
            Out += "\\x24";
            Part.remove_prefix(1);
        }
        Out += Escape(Part, TTextKind::Group);
        Out += ']';
        if (End == Group.size())
            return Out;
        Start = End + 1;
    }
}

} // namespace

std::string Escape(std::string_view Text, TTextKind Kind) {
    std::string Out;
    TUtf8Char Pending;
    for (const char C : Text) {
        const auto Byte = static_cast<unsigned char>(C);
        if (Pending.Add(Byte)) {
            if (Pending.Complete())
                Pending.Flush(Out);
            continue;
        }
        Pending.Flush(Out);
        switch (Byte) {
        case '\n':
            Out += "\\n";
            break;
        case '\t':
            Out += "\\t";
            break;
        case '\r':
            Out += "\\r";
            break;
        case '\\':
            Out += "\\\\";
            break;
        case '=':
            if (Kind == TTextKind::Key)
                AppendHexEscape(Out, Byte);
            else
                Out += '=';
            break;
        case '[':
        case ']':
            if (Kind == TTextKind::Value)
                Out += static_cast<char>(Byte);
            else
                AppendHexEscape(Out, Byte);
            break;
        default:
            // Keys and groups are UTF-8 text; a value may hold any bytes.
            if (Byte < 32 || (Kind == TTextKind::Value && Byte >= 127))
                AppendHexEscape(Out, Byte);
            else
                Out += static_cast<char>(Byte);
        }
    }
    Pending.Flush(Out);
    // KConfig leaves a group's outer spaces as they are, but trims a part that holds an escape when it
    // reads it back: there they are escaped, so that the group is found again.
    const bool ReadTrimmed = Kind != TTextKind::Group || Out.find('\\') != std::string::npos;
    if (ReadTrimmed && Out.starts_with(' '))
        Out.replace(0, 1, "\\s");
    if (ReadTrimmed && Out.ends_with(' ')) {
        Out.pop_back();
        Out += "\\s";
    }
    return Out;
}

std::string Unescape(std::string_view Text) {
    if (Text.find('\\') == std::string_view::npos)
        return std::string(Text);
    Text = Trimmed(Text);
    std::string Out;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] != '\\') {
            Out += Text[I];
            continue;
        }
        if (++I == Text.size()) {
            Out += '\\';
            break;
        }
        switch (Text[I]) {
        case 's':
            Out += ' ';
            break;
        case 't':
            Out += '\t';
            break;
        case 'n':
            Out += '\n';
            break;
        case 'r':
            Out += '\r';
            break;
        case '\\':
            Out += '\\';
            break;
        case ';':
        case ',':
            // Kept with their backslash, for .desktop files' lists.
            Out += '\\';
            Out += Text[I];
            break;
        case 'x':
            if (I + 2 < Text.size()) {
                const int High = HexValue(Text[I + 1]);
                const int Low = HexValue(Text[I + 2]);
                Out += High < 0 || Low < 0 ? 'x' : static_cast<char>(High * 16 + Low);
                I += 2;
            } else {
                Out += 'x';
                I = Text.size();
            }
            break;
        default:
            // KConfig warns of the line and keeps the backslash, not the character after it ("a\qbc" is
            // "a\bc"), and reads on.
            Out += '\\';
            break;
        }
    }
    return Out;
}

std::optional<std::string> ReadEntry(std::string_view Text, std::string_view Group, std::string_view Key) {
    std::optional<std::string> Value;
    ForEachLine(Text, Group, [&](const TLine& Line) {
        if (Sets(Line, Group, Key))
            Value = Line.Deleted ? std::nullopt : std::optional<std::string>(Unescape(Line.Value));
    });
    return Value;
}

// Whether Line keeps Key of Group from being written.
bool Keeps(const TLine& Line, std::string_view Group, std::string_view Key) {
    return Line.FileImmutable || (Line.Kind == TLine::Header && Line.GroupImmutable && Line.Group == Group) ||
           (Sets(Line, Group, Key) && Line.Immutable);
}

bool Immutable(std::string_view Text, std::string_view Group, std::string_view Key) {
    bool Found = false;
    ForEachLine(Text, Group, [&](const TLine& Line) { Found |= Keeps(Line, Group, Key); });
    return Found;
}

std::optional<std::string> WriteEntry(std::string_view Text, std::string_view Group, std::string_view Key,
                                      std::string_view Value) {
    struct TSpan {
        std::size_t Start;
        std::size_t End;
    };
    std::vector<TSpan> Setting;            // the lines that set it now
    std::optional<std::size_t> AfterGroup; // the end of the header or last entry of the group's last section
    bool Kept = false;
    ForEachLine(Text, Group, [&](const TLine& Line) {
        Kept |= Keeps(Line, Group, Key);
        if (Sets(Line, Group, Key))
            Setting.push_back({Line.Start, Line.End});
        if (Line.Group == Group && (Line.Kind == TLine::Header || Line.Kind == TLine::Entry))
            AfterGroup = Line.End;
    });
    if (Kept)
        return std::nullopt;
    const std::string NewLine = Escape(Key, TTextKind::Key) + "=" + Escape(Value, TTextKind::Value);

    std::string Out;
    Out.reserve(Text.size() + NewLine.size() + Header(Group).size() + 4);
    if (!Setting.empty()) {
        std::size_t Copied = 0;
        for (const TSpan& Line : Setting) {
            Out.append(Text.substr(Copied, Line.Start - Copied));
            Out += NewLine;
            // A line that ended in "\r\n" keeps its ending.
            if (Line.End > Line.Start && Text[Line.End - 1] == '\r')
                Out += '\r';
            Copied = Line.End;
        }
        Out.append(Text.substr(Copied));
        return Out;
    }
    if (AfterGroup) {
        Out.append(Text.substr(0, *AfterGroup));
        Out += "\n" + NewLine;
        Out.append(Text.substr(*AfterGroup));
        if (*AfterGroup == Text.size())
            Out += '\n';
        return Out;
    }
    Out.append(Text);
    if (!Out.empty() && !Out.ends_with('\n'))
        Out += '\n';
    if (!Out.empty())
        Out += '\n'; // KConfig parts its groups with a blank line
    Out += Header(Group) + "\n" + NewLine + "\n";
    return Out;
}

} // namespace os::kconfig
