#include "os/posix/pointer/formats/WayfireIni.h"
#include "os/posix/pointer/formats/TextChanges.h"

#include <algorithm>

namespace os::wayfireini {

namespace {

bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\r' || C == '\f' || C == '\v';
}

// One line as wf-config reads it, with where its parts are in the text.
struct TLine {
    enum { Empty, Section, Option } Kind = Empty;
    std::string Name;           // the section or the key
    std::size_t ValueBegin = 0; // the value's bytes in the text (options)
    std::size_t ValueEnd = 0;   //
    std::size_t ContentEnd = 0; // the end of its last meaningful byte, comments and blanks excluded
    std::size_t End = 0;        // after its (last) line end
    std::string Value;          // the value, unescaped
};

// The end of a physical line's meaningful part: before its comment and trailing blanks.
std::size_t MeaningfulEnd(std::string_view Text, std::size_t Begin, std::size_t LineEnd) {
    std::size_t End = LineEnd;
    for (std::size_t I = Begin; I < LineEnd; ++I)
        if (Text[I] == '#' && (I == Begin || Text[I - 1] != '\\')) {
            End = I;
            break;
        }
    while (End > Begin && IsBlank(Text[End - 1]))
        --End;
    return End;
}

// Whether the meaningful part [Begin, End) ends in a "\" that joins the next line: an odd run of them.
bool GoesOn(std::string_view Text, std::size_t Begin, std::size_t End) {
    std::size_t Run = 0;
    while (End > Begin + Run && Text[End - 1 - Run] == '\\')
        ++Run;
    return Run % 2 == 1;
}

std::string Trimmed(std::string_view Text) {
    std::size_t Begin = 0, End = Text.size();
    while (Begin < End && IsBlank(Text[Begin]))
        ++Begin;
    while (End > Begin && IsBlank(Text[End - 1]))
        --End;
    return std::string(Text.substr(Begin, End - Begin));
}

std::string Unescaped(std::string_view Text) {
    std::string Out;
    for (std::size_t I = 0; I < Text.size(); ++I) {
        if (Text[I] == '\\' && I + 1 < Text.size() && Text[I + 1] == '#')
            continue;
        Out += Text[I];
    }
    return Out;
}

std::vector<TLine> Parse(std::string_view Text) {
    std::vector<TLine> Lines;
    bool InSection = false;
    std::size_t Number = 0;
    for (std::size_t At = 0; At < Text.size();) {
        TLine Line;
        // The logical line: physical lines joined where one ends in "\".
        std::string Joined;
        std::vector<std::pair<std::size_t, std::size_t>> Pieces; // where Joined's bytes come from
        std::size_t Begin = At;
        for (;;) {
            ++Number;
            const std::size_t Newline = Text.find('\n', Begin);
            const std::size_t LineEnd = Newline == std::string_view::npos ? Text.size() : Newline;
            std::size_t End = MeaningfulEnd(Text, Begin, LineEnd);
            const bool More = GoesOn(Text, Begin, End) && LineEnd < Text.size();
            if (More)
                --End;
            Pieces.emplace_back(Begin, End);
            Joined.append(Text.substr(Begin, End - Begin));
            Line.ContentEnd = End;
            Line.End = LineEnd < Text.size() ? LineEnd + 1 : LineEnd;
            Begin = Line.End;
            if (!More)
                break;
        }
        At = Line.End;
        const std::string Content = Trimmed(Joined);
        if (Content.empty()) {
            Lines.push_back(Line);
            continue;
        }
        if (Content.front() == '[' && Content.back() == ']') {
            Line.Kind = TLine::Section;
            Line.Name = Content.substr(1, Content.size() - 2);
            InSection = true;
            Lines.push_back(Line);
            continue;
        }
        const std::size_t Equals = Joined.find('=');
        if (!InSection)
            throw TParseError("line " + std::to_string(Number) + ": option declared before a section starts");
        if (Equals == std::string::npos)
            throw TParseError("line " + std::to_string(Number) + ": invalid option format");
        Line.Kind = TLine::Option;
        Line.Name = Trimmed(std::string_view(Joined).substr(0, Equals));
        // Where the value lies in the text: from the first non-blank after "=" to the line's content end.
        std::size_t Offset = Equals + 1;
        while (Offset < Joined.size() && IsBlank(Joined[Offset]))
            ++Offset;
        std::size_t Passed = 0;
        Line.ValueBegin = Pieces.back().second;
        for (const auto& [From, To] : Pieces) {
            if (Offset < Passed + (To - From)) {
                Line.ValueBegin = From + (Offset - Passed);
                break;
            }
            Passed += To - From;
        }
        Line.ValueEnd = Line.ContentEnd;
        Line.Value = Unescaped(Trimmed(std::string_view(Joined).substr(Equals + 1)));
        Lines.push_back(Line);
    }
    return Lines;
}

} // namespace

std::optional<std::string> ReadValue(std::string_view Text, std::string_view Section, std::string_view Key) {
    std::optional<std::string> Value;
    std::string Current;
    for (const TLine& Line : Parse(Text)) {
        if (Line.Kind == TLine::Section)
            Current = Line.Name;
        else if (Line.Kind == TLine::Option && Current == Section && Line.Name == Key)
            Value = Line.Value;
    }
    return Value;
}

std::string WriteValues(std::string_view Text, std::string_view Section,
                        const std::vector<std::pair<std::string, std::string>>& Values) {
    const std::vector<TLine> Lines = Parse(Text);
    std::vector<TTextChange> Changes;
    std::vector<bool> Found(Values.size(), false);
    std::string Current;
    std::optional<std::size_t>
        LastOption; // where a line goes in the last matching section: after its last option
    for (const TLine& Line : Lines) {
        if (Line.Kind == TLine::Section) {
            Current = Line.Name;
            if (Current == Section)
                LastOption = Line.End;
            continue;
        }
        if (Line.Kind != TLine::Option || Current != Section)
            continue;
        LastOption = Line.End;
        for (std::size_t I = 0; I < Values.size(); ++I)
            if (Line.Name == Values[I].first) {
                Changes.push_back({Line.ValueBegin, Line.ValueEnd, Values[I].second});
                Found[I] = true;
            }
    }
    const std::string Newline = LineEnd(Text);
    std::string Added;
    for (std::size_t I = 0; I < Values.size(); ++I)
        if (!Found[I])
            Added += Values[I].first + " = " + Values[I].second + Newline;
    if (!Added.empty()) {
        if (LastOption) {
            // A last line without its line end gets one before the new ones.
            const bool Ended = *LastOption > 0 && Text[*LastOption - 1] == '\n';
            Changes.push_back({*LastOption, *LastOption, (Ended ? "" : Newline) + Added});
        } else {
            std::string Tail;
            if (!Text.empty() && Text.back() != '\n')
                Tail += Newline;
            if (!Text.empty())
                Tail += Newline;
            Changes.push_back(
                {Text.size(), Text.size(), Tail + "[" + std::string(Section) + "]" + Newline + Added});
        }
    }
    return ApplyTextChanges(Text, std::move(Changes));
}

} // namespace os::wayfireini
