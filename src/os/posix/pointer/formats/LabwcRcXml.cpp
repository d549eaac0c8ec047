#include "os/posix/pointer/formats/LabwcRcXml.h"
#include "os/posix/pointer/formats/TextChanges.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace os::labwcxml {

namespace {

bool IsSpace(char C) {
    return C == ' ' || C == '\t' || C == '\r' || C == '\n';
}

bool IsNameChar(char C) {
    return !IsSpace(C) && C != '>' && C != '/' && C != '=' && C != '<' && C != '"' && C != '\'' && C != '\0';
}

bool SameWithoutCase(std::string_view A, std::string_view B) {
    const auto Lower = [](char C) {
        return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C;
    };
    return A.size() == B.size() &&
           std::equal(A.begin(), A.end(), B.begin(), [&](char X, char Y) { return Lower(X) == Lower(Y); });
}

struct TAttribute {
    std::string Name;
    std::size_t ValueBegin = 0, ValueEnd = 0; // inside the quotes
    std::string Value;                        // entities expanded
};

struct TElement {
    std::string Name;
    std::size_t TagBegin = 0;    // at "<"
    std::size_t TagEnd = 0;      // after the start tag's ">"
    std::size_t EndTagBegin = 0; // at "</"; the "/>" of an empty element
    bool Empty = false;          // <name/>
    std::vector<TAttribute> Attributes;
    std::vector<std::size_t> Children;
    std::string Text; // its own character data, entities expanded
};

class TDocument {
public:
    explicit TDocument(std::string_view Text) : FText(Text) { Parse(); }

    const std::vector<TElement>& Elements() const { return FElements; }
    std::size_t Root() const { return 0; }

private:
    [[noreturn]] void Fail(std::size_t At, const char* What) const {
        const auto Line =
            1 + std::count(FText.begin(),
                           FText.begin() + static_cast<std::ptrdiff_t>(std::min(At, FText.size())), '\n');
        throw TParseError("line " + std::to_string(Line) + ": " + What);
    }

    std::size_t Find(std::size_t From, std::string_view What, const char* Missing) const {
        const std::size_t At = FText.find(What, From);
        if (At == std::string_view::npos)
            Fail(From, Missing);
        return At;
    }

    // Character data with the five named entities and character references expanded.
    std::string Expanded(std::size_t Begin, std::size_t End) const {
        std::string Out;
        for (std::size_t I = Begin; I < End; ++I) {
            if (FText[I] == '<')
                Fail(I, "\"<\" in a value");
            if (FText[I] != '&') {
                Out += FText[I];
                continue;
            }
            const std::size_t Semicolon = FText.find(';', I);
            if (Semicolon == std::string_view::npos || Semicolon >= End)
                Fail(I, "\"&\" that starts no entity");
            const std::string_view Entity = FText.substr(I + 1, Semicolon - I - 1);
            if (Entity == "amp")
                Out += '&';
            else if (Entity == "lt")
                Out += '<';
            else if (Entity == "gt")
                Out += '>';
            else if (Entity == "quot")
                Out += '"';
            else if (Entity == "apos")
                Out += '\'';
            else if (Entity.size() > 1 && Entity[0] == '#') {
                const bool Hex = Entity[1] == 'x';
                std::uint32_t Code = 0;
                const std::string_view Digits = Entity.substr(Hex ? 2 : 1);
                if (Digits.empty())
                    Fail(I, "a bad character reference");
                for (const char D : Digits) {
                    const int V = D >= '0' && D <= '9'          ? D - '0'
                                  : Hex && D >= 'a' && D <= 'f' ? D - 'a' + 10
                                  : Hex && D >= 'A' && D <= 'F' ? D - 'A' + 10
                                                                : -1;
                    if (V < 0 || Code > 0x10FFFF)
                        Fail(I, "a bad character reference");
                    Code = Code * (Hex ? 16 : 10) + static_cast<std::uint32_t>(V);
                }
                if (Code == 0 || Code > 0x10FFFF)
                    Fail(I, "a bad character reference");
                // UTF-8
                if (Code < 0x80) {
                    Out += static_cast<char>(Code);
                } else if (Code < 0x800) {
                    Out += static_cast<char>(0xC0 | (Code >> 6));
                    Out += static_cast<char>(0x80 | (Code & 0x3F));
                } else if (Code < 0x10000) {
                    Out += static_cast<char>(0xE0 | (Code >> 12));
                    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
                    Out += static_cast<char>(0x80 | (Code & 0x3F));
                } else {
                    Out += static_cast<char>(0xF0 | (Code >> 18));
                    Out += static_cast<char>(0x80 | ((Code >> 12) & 0x3F));
                    Out += static_cast<char>(0x80 | ((Code >> 6) & 0x3F));
                    Out += static_cast<char>(0x80 | (Code & 0x3F));
                }
            } else {
                // An entity of the document type's own: labwc's files have none, and we cannot read it.
                Fail(I, "an entity that is not XML's own");
            }
            I = Semicolon;
        }
        return Out;
    }

    std::size_t Name(std::size_t At) const {
        std::size_t End = At;
        while (End < FText.size() && IsNameChar(FText[End]))
            ++End;
        if (End == At)
            Fail(At, "a tag without a name");
        return End;
    }

    std::size_t SkipSpace(std::size_t At) const {
        while (At < FText.size() && IsSpace(FText[At]))
            ++At;
        return At;
    }

    void Parse() {
        std::vector<std::size_t> Open;
        bool RootSeen = false;
        std::size_t At = 0;
        if (FText.starts_with("\xEF\xBB\xBF"))
            At = 3;
        while (At < FText.size()) {
            if (FText[At] != '<') {
                const std::size_t End = std::min(FText.find('<', At), FText.size());
                if (Open.empty()) {
                    for (std::size_t I = At; I < End; ++I)
                        if (!IsSpace(FText[I]))
                            Fail(I, "text outside the document element");
                } else {
                    FElements[Open.back()].Text += Expanded(At, End);
                }
                At = End;
                continue;
            }
            const std::string_view Rest = FText.substr(At);
            if (Rest.starts_with("<!--")) {
                At = Find(At + 4, "-->", "a comment that does not end") + 3;
            } else if (Rest.starts_with("<![CDATA[")) {
                if (Open.empty())
                    Fail(At, "CDATA outside the document element");
                const std::size_t End = Find(At + 9, "]]>", "a CDATA section that does not end");
                FElements[Open.back()].Text.append(FText.substr(At + 9, End - At - 9));
                At = End + 3;
            } else if (Rest.starts_with("<?")) {
                At = Find(At + 2, "?>", "a processing instruction that does not end") + 2;
            } else if (Rest.starts_with("<!DOCTYPE")) {
                if (RootSeen)
                    Fail(At, "a document type after the document element");
                std::size_t I = At + 9;
                int Brackets = 0;
                for (; I < FText.size(); ++I) {
                    if (FText[I] == '[')
                        ++Brackets;
                    else if (FText[I] == ']')
                        --Brackets;
                    else if (FText[I] == '>' && Brackets <= 0)
                        break;
                }
                if (I == FText.size())
                    Fail(At, "a document type that does not end");
                At = I + 1;
            } else if (Rest.starts_with("</")) {
                const std::size_t NameEnd = Name(At + 2);
                const std::size_t Close = SkipSpace(NameEnd);
                if (Close >= FText.size() || FText[Close] != '>')
                    Fail(At, "an end tag that does not end");
                if (Open.empty() || FElements[Open.back()].Name != FText.substr(At + 2, NameEnd - At - 2))
                    Fail(At, "an end tag that matches no start tag");
                FElements[Open.back()].EndTagBegin = At;
                Open.pop_back();
                At = Close + 1;
            } else {
                if (Open.empty() && RootSeen)
                    Fail(At, "a second document element");
                TElement Element;
                Element.TagBegin = At;
                const std::size_t NameEnd = Name(At + 1);
                Element.Name = std::string(FText.substr(At + 1, NameEnd - At - 1));
                std::size_t I = NameEnd;
                for (;;) {
                    const std::size_t Next = SkipSpace(I);
                    if (Next >= FText.size())
                        Fail(At, "a tag that does not end");
                    if (FText[Next] == '>') {
                        I = Next + 1;
                        break;
                    }
                    if (FText.substr(Next).starts_with("/>")) {
                        Element.Empty = true;
                        Element.EndTagBegin = Next;
                        I = Next + 2;
                        break;
                    }
                    if (Next == I)
                        Fail(Next, "attributes not separated by blanks");
                    TAttribute Attribute;
                    const std::size_t AttributeEnd = Name(Next);
                    Attribute.Name = std::string(FText.substr(Next, AttributeEnd - Next));
                    std::size_t Equals = SkipSpace(AttributeEnd);
                    if (Equals >= FText.size() || FText[Equals] != '=')
                        Fail(Next, "an attribute without a value");
                    const std::size_t Quote = SkipSpace(Equals + 1);
                    if (Quote >= FText.size() || (FText[Quote] != '"' && FText[Quote] != '\''))
                        Fail(Next, "an attribute value without quotes");
                    const std::size_t End = FText.find(FText[Quote], Quote + 1);
                    if (End == std::string_view::npos)
                        Fail(Next, "an attribute value that does not end");
                    Attribute.ValueBegin = Quote + 1;
                    Attribute.ValueEnd = End;
                    Attribute.Value = Expanded(Quote + 1, End);
                    for (const TAttribute& Other : Element.Attributes)
                        if (Other.Name == Attribute.Name)
                            Fail(Next, "an attribute given twice");
                    Element.Attributes.push_back(std::move(Attribute));
                    I = End + 1;
                }
                Element.TagEnd = I;
                const std::size_t Index = FElements.size();
                if (!Open.empty())
                    FElements[Open.back()].Children.push_back(Index);
                RootSeen = true;
                FElements.push_back(std::move(Element));
                if (!FElements.back().Empty)
                    Open.push_back(Index);
                At = I;
            }
        }
        if (!Open.empty())
            Fail(FText.size(), "an element that does not end");
        if (!RootSeen)
            Fail(FText.size(), "no document element");
    }

    std::string_view FText;
    std::vector<TElement> FElements;
};

const TAttribute* AttributeOf(const TElement& Element, std::string_view Name) {
    for (const TAttribute& Attribute : Element.Attributes)
        if (SameWithoutCase(Attribute.Name, Name))
            return &Attribute;
    return nullptr;
}

std::string Trimmed(std::string_view Text) {
    std::size_t Begin = 0, End = Text.size();
    while (Begin < End && IsSpace(Text[Begin]))
        ++Begin;
    while (End > Begin && IsSpace(Text[End - 1]))
        --End;
    return std::string(Text.substr(Begin, End - Begin));
}

// The <device> blocks of <libinput> below the document element, in document order.
std::vector<std::size_t> DevicesOf(const TDocument& Document, std::optional<std::size_t>& Libinput) {
    const auto& Elements = Document.Elements();
    std::vector<std::size_t> Devices;
    for (const std::size_t Child : Elements[Document.Root()].Children) {
        if (!SameWithoutCase(Elements[Child].Name, "libinput"))
            continue;
        Libinput = Child;
        for (const std::size_t Device : Elements[Child].Children)
            if (SameWithoutCase(Elements[Device].Name, "device"))
                Devices.push_back(Device);
    }
    return Devices;
}

// A device block's category as labwc reads it, trimmed; "default" without one.
std::string CategoryOf(const std::vector<TElement>& Elements, const TElement& Device) {
    std::string Category = "default";
    if (const TAttribute* Attribute = AttributeOf(Device, "category"))
        Category = Attribute->Value;
    for (const std::size_t Child : Device.Children)
        if (SameWithoutCase(Elements[Child].Name, "category"))
            Category = Elements[Child].Text;
    Category = Trimmed(Category);
    return Category.empty() ? "default" : Category;
}

// The pointerSpeed a device block sets, the last written; none without one.
std::optional<std::string> SpeedOf(const std::vector<TElement>& Elements, const TElement& Device) {
    std::optional<std::string> Speed;
    if (const TAttribute* Attribute = AttributeOf(Device, "pointerSpeed"))
        Speed = Trimmed(Attribute->Value);
    for (const std::size_t Child : Device.Children)
        if (SameWithoutCase(Elements[Child].Name, "pointerSpeed"))
            Speed = Trimmed(Elements[Child].Text);
    if (Speed && Speed->empty())
        return std::nullopt; // labwc passes over an empty one
    return Speed;
}

// The file's step of indentation: the blanks before the first indented tag, two blanks in a file with none.
std::string IndentUnit(std::string_view Text) {
    for (std::size_t At = Text.find('\n'); At != std::string_view::npos; At = Text.find('\n', At + 1)) {
        std::size_t End = At + 1;
        while (End < Text.size() && (Text[End] == ' ' || Text[End] == '\t'))
            ++End;
        if (End > At + 1 && End < Text.size() && Text[End] == '<')
            return std::string(Text.substr(At + 1, End - At - 1));
    }
    return "  ";
}

// Lines (each a depth and its text) added as the last children of Parent, indented as its other children
// and ending as the file's lines end.
TTextChange AppendChildren(std::string_view Text, const TElement& Parent,
                           const std::vector<TElement>& Elements,
                           const std::vector<std::pair<int, std::string>>& Lines) {
    const std::string Newline = LineEnd(Text);
    const std::string ParentIndent = IndentBefore(Text, Parent.TagBegin).value_or("");
    // As its other children are indented, else a step of the file's indentation deeper than it.
    std::string Unit = IndentUnit(Text);
    std::string ChildIndent = ParentIndent + Unit;
    if (!Parent.Children.empty())
        if (auto Indent = IndentBefore(Text, Elements[Parent.Children.front()].TagBegin))
            if (Indent->size() > ParentIndent.size() && Indent->starts_with(ParentIndent)) {
                ChildIndent = *Indent;
                Unit = Indent->substr(ParentIndent.size());
            }
    const auto Indented = [&](int Depth) {
        std::string Indent = ChildIndent;
        for (int I = 0; I < Depth; ++I)
            Indent += Unit;
        return Indent;
    };
    if (Parent.Empty) {
        // <name .../> becomes <name ...> ... </name>.
        std::string Bytes = ">";
        for (const auto& [Depth, Line] : Lines)
            Bytes += Newline + Indented(Depth) + Line;
        Bytes += Newline + ParentIndent + "</" + Parent.Name + ">";
        return {Parent.EndTagBegin, Parent.TagEnd, Bytes};
    }
    if (IndentBefore(Text, Parent.EndTagBegin)) {
        // The end tag on a line of its own: new lines before that line.
        std::size_t LineStart = Parent.EndTagBegin;
        while (LineStart > 0 && Text[LineStart - 1] != '\n')
            --LineStart;
        std::string Bytes;
        for (const auto& [Depth, Line] : Lines)
            Bytes += Indented(Depth) + Line + Newline;
        return {LineStart, LineStart, Bytes};
    }
    // All on one line: so are the new ones.
    std::string Bytes;
    for (const auto& [Depth, Line] : Lines)
        Bytes += Line;
    return {Parent.EndTagBegin, Parent.EndTagBegin, Bytes};
}

} // namespace

std::optional<std::string> ReadPointerSpeed(std::string_view Text) {
    const TDocument Document(Text);
    const auto& Elements = Document.Elements();
    std::optional<std::size_t> Libinput;
    std::optional<std::string> Default, NonTouch, Touchpad, Named;
    for (const std::size_t Index : DevicesOf(Document, Libinput)) {
        const std::string Category = CategoryOf(Elements, Elements[Index]);
        if (const auto Speed = SpeedOf(Elements, Elements[Index])) {
            if (SameWithoutCase(Category, "default"))
                Default = Speed;
            else if (SameWithoutCase(Category, "non-touch"))
                NonTouch = Speed;
            else if (SameWithoutCase(Category, "touchpad"))
                Touchpad = Speed;
            else if (!SameWithoutCase(Category, "touch") && !Named)
                Named = Speed;
        }
    }
    return Default ? Default : NonTouch ? NonTouch : Touchpad ? Touchpad : Named;
}

std::string WritePointerSpeed(std::string_view Text, std::string_view Value) {
    const TDocument Document(Text);
    const auto& Elements = Document.Elements();
    std::optional<std::size_t> Libinput;
    std::vector<TTextChange> Changes;
    bool Pointers = false;
    const std::string Element = "<pointerSpeed>" + std::string(Value) + "</pointerSpeed>";
    for (const std::size_t Index : DevicesOf(Document, Libinput)) {
        const TElement& Device = Elements[Index];
        if (SameWithoutCase(CategoryOf(Elements, Device), "touch"))
            continue; // touchscreens
        Pointers = true;
        bool Set = false;
        if (const TAttribute* Attribute = AttributeOf(Device, "pointerSpeed")) {
            Changes.push_back({Attribute->ValueBegin, Attribute->ValueEnd, std::string(Value)});
            Set = true;
        }
        for (const std::size_t Child : Device.Children) {
            const TElement& Speed = Elements[Child];
            if (!SameWithoutCase(Speed.Name, "pointerSpeed"))
                continue;
            if (Speed.Empty)
                Changes.push_back({Speed.TagBegin, Speed.TagEnd, Element});
            else if (Speed.Children.empty())
                Changes.push_back({Speed.TagEnd, Speed.EndTagBegin, std::string(Value)});
            else
                throw TParseError("pointerSpeed holds elements");
            Set = true;
        }
        if (!Set)
            Changes.push_back(AppendChildren(Text, Device, Elements, {{0, Element}}));
    }
    if (!Pointers) {
        std::vector<std::pair<int, std::string>> Block = {
            {0, "<device category=\"default\">"}, {1, Element}, {0, "</device>"}};
        if (Libinput) {
            Changes.push_back(AppendChildren(Text, Elements[*Libinput], Elements, Block));
        } else {
            for (auto& Line : Block)
                ++Line.first;
            Block.insert(Block.begin(), {0, "<libinput>"});
            Block.push_back({0, "</libinput>"});
            Changes.push_back(AppendChildren(Text, Elements[Document.Root()], Elements, Block));
        }
    }
    return ApplyTextChanges(Text, std::move(Changes));
}

} // namespace os::labwcxml
