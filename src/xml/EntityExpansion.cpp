#include "xml/EntityExpansion.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace xml {

namespace {

bool IsBlank(char C) {
    return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

// Where a name in a reference ends: the characters that no name holds and that end the reference early.
bool EndsName(char C) {
    return IsBlank(C) || C == '&' || C == '<' || C == '>' || C == '"' || C == '\'' || C == '%' || C == ';';
}

std::size_t Saturated(std::size_t A, std::size_t B) {
    const std::size_t Cap = MaxEntityExpansion + 1;
    return A >= Cap || B >= Cap - A ? Cap : A + B;
}

void AppendUtf8(std::string& Out, unsigned long C) {
    if (C < 0x80) {
        Out += static_cast<char>(C);
    } else if (C < 0x800) {
        Out += static_cast<char>(0xC0 | (C >> 6));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        Out += static_cast<char>(0xE0 | (C >> 12));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    } else {
        Out += static_cast<char>(0xF0 | (C >> 18));
        Out += static_cast<char>(0x80 | ((C >> 12) & 0x3F));
        Out += static_cast<char>(0x80 | ((C >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (C & 0x3F));
    }
}

// The replacement text of an entity value as written between its quotes: character references are
// replaced at declaration, so "&#38;e;" becomes a reference to e.
std::string ReplacementText(std::string_view Literal) {
    std::string Out;
    Out.reserve(Literal.size());
    for (std::size_t I = 0; I < Literal.size(); ++I) {
        if (Literal.substr(I, 2) == "&#") {
            const bool Hex = Literal.substr(I + 2, 1) == "x";
            const std::size_t Digits = I + (Hex ? 3 : 2);
            const std::size_t End = Literal.find(';', Digits);
            unsigned long Code = 0;
            bool Ok = End != std::string_view::npos && End > Digits && End - Digits <= 8;
            for (std::size_t K = Digits; Ok && K < End; ++K) {
                const char C = Literal[K];
                const int Value = C >= '0' && C <= '9'          ? C - '0'
                                  : Hex && C >= 'a' && C <= 'f' ? C - 'a' + 10
                                  : Hex && C >= 'A' && C <= 'F' ? C - 'A' + 10
                                                                : -1;
                Ok = Value >= 0;
                Code = Code * (Hex ? 16 : 10) + static_cast<unsigned long>(Value);
            }
            if (Ok && Code <= 0x10FFFF) {
                AppendUtf8(Out, Code);
                I = End;
                continue;
            }
        }
        Out += Literal[I];
    }
    return Out;
}

// Calls Found(Offset, Name) for every general entity reference in Text, outside comments, CDATA sections and
// processing instructions; character references are no entity references.
template <class F> void ForEachReference(std::string_view Text, F Found) {
    std::size_t I = 0;
    while (I < Text.size()) {
        const std::size_t Next = Text.find_first_of("&<", I);
        if (Next == std::string_view::npos) {
            return;
        }
        I = Next;
        if (Text[I] == '<') {
            const auto SkipTo = [&](std::string_view Close) {
                const std::size_t End = Text.find(Close, I);
                I = End == std::string_view::npos ? Text.size() : End + Close.size();
            };
            if (Text.substr(I, 4) == "<!--") {
                SkipTo("-->");
            } else if (Text.substr(I, 9) == "<![CDATA[") {
                SkipTo("]]>");
            } else if (Text.substr(I, 2) == "<?") {
                SkipTo("?>");
            } else {
                ++I;
            }
            continue;
        }
        std::size_t End = I + 1;
        while (End < Text.size() && !EndsName(Text[End])) {
            ++End;
        }
        if (End < Text.size() && Text[End] == ';' && End > I + 1 && Text[I + 1] != '#') {
            Found(I, Text.substr(I + 1, End - I - 1));
        }
        I = End;
    }
}

class TEntityTable {
public:
    // The first declaration of a name counts, as in every parser.
    void Declare(std::string_view Name, std::string Replacement) {
        FEntities.try_emplace(std::string(Name), TEntity{std::move(Replacement), TEntity::Unseen, {}});
    }
    bool Empty() const { return FEntities.empty(); }

    // Follows a reference from the document: false when it breaks a bound, counting its bytes into Total.
    bool Follow(std::string_view Name, std::size_t& Total, bool& Recursive) {
        const auto It = FEntities.find(std::string(Name));
        if (It == FEntities.end()) {
            return true; // predefined, external or undeclared: no replacement text of the subset
        }
        const TMeasure M = Measure(It->second, 1);
        Total = Saturated(Total, M.Bytes);
        Recursive = M.Recursive;
        return !M.Recursive && M.Depth <= MaxEntityDepth && Total <= MaxEntityExpansion;
    }

private:
    struct TMeasure {
        int Depth = 0;
        std::size_t Bytes = 0;
        bool Recursive = false;
    };
    struct TEntity {
        std::string Replacement;
        enum { Unseen, Open, Measured } State = Unseen;
        TMeasure Result;
    };

    // The nesting depth and the bytes that a reference to E at nesting Level brings in. The walk stops
    // one level past the bound, so it never goes deeper than that itself; a result found below a cut is
    // kept only for the first reference, which then breaks the bound anyway.
    TMeasure Measure(TEntity& E, int Level) {
        if (Level > MaxEntityDepth) {
            return {MaxEntityDepth + 1, 0, false};
        }
        if (E.State == TEntity::Open) {
            return {0, 0, true};
        }
        if (E.State == TEntity::Measured) {
            return E.Result;
        }
        E.State = TEntity::Open;
        TMeasure M{1, E.Replacement.size(), false};
        ForEachReference(E.Replacement, [&](std::size_t, std::string_view Name) {
            const auto It = FEntities.find(std::string(Name));
            if (M.Recursive || M.Depth > MaxEntityDepth || It == FEntities.end()) {
                return;
            }
            const TMeasure Inner = Measure(It->second, Level + 1);
            M.Depth = std::min(std::max(M.Depth, Inner.Depth + 1), MaxEntityDepth + 1);
            M.Bytes = Saturated(M.Bytes, Inner.Bytes);
            M.Recursive = Inner.Recursive;
        });
        E.State = TEntity::Measured;
        E.Result = M;
        return M;
    }

    std::unordered_map<std::string, TEntity> FEntities;
};

// Reads declarations of the internal subset from Pos on up to its closing "]": general entities with a
// literal value go into Entities, the offsets of the literals of attribute-list declarations into
// Defaults. Returns where the subset ends, or npos when the text ends first.
std::size_t ReadSubset(std::string_view Text, std::size_t Pos, TEntityTable& Entities,
                       std::vector<std::pair<std::size_t, std::size_t>>& Defaults) {
    // The end of a declaration: its ">" outside quotes. Calls Literal(Begin, End) for each quoted stretch.
    const auto SkipDeclaration = [&](std::size_t I, auto Literal) {
        while (I < Text.size() && Text[I] != '>') {
            if (Text[I] == '"' || Text[I] == '\'') {
                const std::size_t Close = Text.find(Text[I], I + 1);
                if (Close == std::string_view::npos) {
                    return Text.size();
                }
                Literal(I + 1, Close);
                I = Close;
            }
            ++I;
        }
        return I < Text.size() ? I + 1 : I;
    };
    const auto NoLiteral = [](std::size_t, std::size_t) {
    };
    const auto SkipBlanks = [&](std::size_t I) {
        while (I < Text.size() && IsBlank(Text[I])) {
            ++I;
        }
        return I;
    };
    while (Pos < Text.size()) {
        const std::string_view Rest = Text.substr(Pos);
        if (Rest[0] == ']') {
            return Pos;
        } else if (Rest.starts_with("<!--")) {
            const std::size_t End = Text.find("-->", Pos + 4);
            Pos = End == std::string_view::npos ? Text.size() : End + 3;
        } else if (Rest.starts_with("<?")) {
            const std::size_t End = Text.find("?>", Pos + 2);
            Pos = End == std::string_view::npos ? Text.size() : End + 2;
        } else if (Rest.starts_with("<!ENTITY")) {
            std::size_t I = SkipBlanks(Pos + 8);
            if (I < Text.size() && Text[I] != '%') {
                const std::size_t NameEnd = std::min(Text.find_first_of(" \t\r\n\"'>", I), Text.size());
                const std::string_view Name = Text.substr(I, NameEnd - I);
                I = SkipBlanks(NameEnd);
                if (I < Text.size() && (Text[I] == '"' || Text[I] == '\'')) {
                    const std::size_t Close = Text.find(Text[I], I + 1);
                    if (Close == std::string_view::npos) {
                        return std::string_view::npos;
                    }
                    Entities.Declare(Name, ReplacementText(Text.substr(I + 1, Close - I - 1)));
                }
            }
            Pos = SkipDeclaration(Pos + 8, NoLiteral);
        } else if (Rest.starts_with("<!ATTLIST")) {
            Pos = SkipDeclaration(
                Pos + 9, [&](std::size_t Begin, std::size_t End) { Defaults.emplace_back(Begin, End); });
        } else if (Rest.starts_with("<!")) {
            Pos = SkipDeclaration(Pos + 2, NoLiteral);
        } else {
            ++Pos; // blanks, parameter entity references, and what the parser will refuse
        }
    }
    return std::string_view::npos;
}

} // namespace

std::optional<TEntityOverrun> FindEntityOverrun(std::string_view Text, std::size_t Doctype) {
    // The subset opens with the first "[" outside the quoted identifiers of the declaration.
    std::size_t Pos = Doctype;
    for (char Quote = 0; Pos < Text.size(); ++Pos) {
        const char C = Text[Pos];
        if (Quote != 0) {
            Quote = C == Quote ? 0 : Quote;
        } else if (C == '"' || C == '\'') {
            Quote = C;
        } else if (C == '[' || C == '>') {
            break;
        }
    }
    if (Pos >= Text.size() || Text[Pos] != '[') {
        return std::nullopt;
    }
    TEntityTable Entities;
    std::vector<std::pair<std::size_t, std::size_t>> Defaults;
    const std::size_t SubsetEnd = ReadSubset(Text, Pos + 1, Entities, Defaults);
    if (SubsetEnd == std::string_view::npos || Entities.Empty()) {
        return std::nullopt;
    }
    std::optional<TEntityOverrun> Overrun;
    std::size_t Total = 0;
    const auto Follow = [&](std::size_t Offset, std::string_view Name) {
        bool Recursive = false;
        if (!Overrun && !Entities.Follow(Name, Total, Recursive)) {
            Overrun = TEntityOverrun{Offset, Recursive};
        }
    };
    for (const auto& Literal : Defaults) {
        const std::size_t Begin = Literal.first;
        ForEachReference(Text.substr(Begin, Literal.second - Begin),
                         [&](std::size_t Offset, std::string_view Name) { Follow(Begin + Offset, Name); });
    }
    const std::size_t Body = SubsetEnd + 1;
    ForEachReference(Text.substr(Body),
                     [&](std::size_t Offset, std::string_view Name) { Follow(Body + Offset, Name); });
    return Overrun;
}

} // namespace xml
