#include "os/posix/pointer/formats/CosmicRon.h"

#include "os/posix/pointer/common/SpeedScale.h"
#include "os/posix/pointer/formats/TextChanges.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace os::cosmicron {

namespace {

// A value of the text: where it lies and, for the compound ones, what it holds.
struct TValue {
    enum { Scalar, Identifier, Struct, Tuple, List, Map } Kind = Scalar;
    std::size_t Begin = 0, End = 0;
    std::string Name; // an identifier, or the name before "(" (Some, a struct's name)
    struct TField {
        std::string Name;
        std::size_t NameBegin = 0;
        std::size_t Value = 0;   // index of the value
        std::size_t ItemEnd = 0; // after the value and its comma, if one follows
        bool Comma = false;
    };
    std::vector<TField> Fields;     // a struct's fields; a map's entries (Name empty, key in Keys)
    std::vector<std::size_t> Items; // a tuple's or list's items
    std::vector<std::size_t> Keys;  // a map's keys, beside Fields
    std::size_t Close = 0;          // at its closing bracket
};

bool IsIdentStart(char C) {
    return (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || C == '_';
}
bool IsIdentChar(char C) {
    return IsIdentStart(C) || (C >= '0' && C <= '9');
}

class TParser {
public:
    explicit TParser(std::string_view Text) : FText(Text) {}

    // The top value's index; the whole text must be that value.
    std::size_t ParseDocument() {
        Skip();
        // Extensions such as #![enable(implicit_some)].
        while (FText.substr(FAt).starts_with("#!")) {
            const std::size_t End = FText.find(']', FAt);
            if (End == std::string_view::npos)
                Fail("an attribute that does not end");
            FAt = End + 1;
            Skip();
        }
        const std::size_t Top = ParseValue(0);
        Skip();
        if (FAt != FText.size())
            Fail("more after the value");
        return Top;
    }

    const TValue& Value(std::size_t Index) const { return FValues[Index]; }

    [[noreturn]] void Fail(const char* What) const { FailAt(FAt, What); }
    [[noreturn]] void FailAt(std::size_t At, const char* What) const {
        const auto Line =
            1 + std::count(FText.begin(),
                           FText.begin() + static_cast<std::ptrdiff_t>(std::min(At, FText.size())), '\n');
        throw TParseError("line " + std::to_string(Line) + ": " + What);
    }

private:
    void Skip() {
        for (;;) {
            while (FAt < FText.size() &&
                   (FText[FAt] == ' ' || FText[FAt] == '\t' || FText[FAt] == '\r' || FText[FAt] == '\n'))
                ++FAt;
            const std::string_view Rest = FText.substr(FAt);
            if (Rest.starts_with("//")) {
                FAt = std::min(FText.find('\n', FAt), FText.size());
            } else if (Rest.starts_with("/*")) {
                // Block comments nest in RON.
                int Depth = 0;
                do {
                    if (FAt >= FText.size())
                        Fail("a comment that does not end");
                    if (FText.substr(FAt).starts_with("/*")) {
                        ++Depth;
                        FAt += 2;
                    } else if (FText.substr(FAt).starts_with("*/")) {
                        --Depth;
                        FAt += 2;
                    } else {
                        ++FAt;
                    }
                } while (Depth > 0);
            } else {
                return;
            }
        }
    }

    bool Take(char C) {
        Skip();
        if (FAt < FText.size() && FText[FAt] == C) {
            ++FAt;
            return true;
        }
        return false;
    }

    // Whether a raw string (r"..." or r#"..."#) starts here, rather than a name.
    bool RawStringAhead() const {
        std::size_t I = FAt;
        if (I >= FText.size() || FText[I] != 'r')
            return false;
        ++I;
        while (I < FText.size() && FText[I] == '#')
            ++I;
        return I < FText.size() && FText[I] == '"';
    }

    std::string Identifier() {
        const std::size_t Begin = FAt;
        if (FText.substr(FAt).starts_with("r#"))
            FAt += 2;
        if (FAt >= FText.size() || !IsIdentStart(FText[FAt]))
            Fail("a name expected");
        while (FAt < FText.size() && IsIdentChar(FText[FAt]))
            ++FAt;
        return std::string(FText.substr(Begin, FAt - Begin));
    }

    void SkipString() {
        // At the opening quote: "..." with escapes, or a raw r#"..."#.
        if (FText[FAt] == 'r') {
            std::size_t Hashes = 0;
            ++FAt;
            while (FAt < FText.size() && FText[FAt] == '#') {
                ++Hashes;
                ++FAt;
            }
            if (FAt >= FText.size() || FText[FAt] != '"')
                Fail("a bad raw string");
            const std::string End = "\"" + std::string(Hashes, '#');
            const std::size_t Close = FText.find(End, FAt + 1);
            if (Close == std::string_view::npos)
                Fail("a string that does not end");
            FAt = Close + End.size();
            return;
        }
        const char Quote = FText[FAt++];
        while (FAt < FText.size() && FText[FAt] != Quote) {
            if (FText[FAt] == '\\')
                ++FAt;
            ++FAt;
        }
        if (FAt >= FText.size())
            Fail("a string that does not end");
        ++FAt;
    }

    // The items of a bracket opened just before FAt, up to Close; Struct fields where Fields.
    void Items(std::size_t Index, char Close) {
        Skip();
        // A struct when its first item is "name:" (and not "name::").
        const std::size_t Save = FAt;
        bool Fields = false;
        if (Close == ')' && FAt < FText.size() && IsIdentStart(FText[FAt]) && !RawStringAhead()) {
            Identifier();
            Skip();
            Fields = FAt < FText.size() && FText[FAt] == ':';
        }
        FAt = Save;
        if (Fields)
            FValues[Index].Kind = TValue::Struct;
        for (;;) {
            Skip();
            if (FAt < FText.size() && FText[FAt] == Close)
                break;
            TValue::TField Field;
            if (Fields) {
                Field.NameBegin = FAt;
                Field.Name = Identifier();
                if (!Take(':'))
                    Fail("\":\" expected after a field's name");
            } else if (Close == '}') {
                const std::size_t Key = ParseValue(1); // before FValues[Index]: parsing may move it
                FValues[Index].Keys.push_back(Key);
                if (!Take(':'))
                    Fail("\":\" expected after a key");
            }
            Field.Value = ParseValue(1);
            Skip();
            Field.Comma = FAt < FText.size() && FText[FAt] == ',';
            if (Field.Comma)
                ++FAt;
            Field.ItemEnd = FAt;
            if (Fields || Close == '}') {
                for (const TValue::TField& Other : FValues[Index].Fields)
                    if (Fields && Other.Name == Field.Name)
                        FailAt(Field.NameBegin, "a field given twice");
                FValues[Index].Fields.push_back(Field);
            } else {
                FValues[Index].Items.push_back(Field.Value);
            }
            if (!Field.Comma) {
                Skip();
                if (FAt >= FText.size() || FText[FAt] != Close)
                    Fail("\",\" expected between items");
                break;
            }
        }
        FValues[Index].Close = FAt;
        ++FAt;
    }

    std::size_t ParseValue(int Depth) {
        if (Depth > 64)
            Fail("nested too deep");
        Skip();
        if (FAt >= FText.size())
            Fail("a value expected");
        const std::size_t Index = FValues.size();
        FValues.emplace_back();
        FValues[Index].Begin = FAt;
        const char C = FText[FAt];
        if (C == '"' || RawStringAhead()) {
            SkipString();
        } else if (C == '\'') {
            SkipString();
        } else if (C == '(' || C == '[' || C == '{') {
            ++FAt;
            FValues[Index].Kind = C == '(' ? TValue::Tuple : C == '[' ? TValue::List : TValue::Map;
            Items(Index, C == '(' ? ')' : C == '[' ? ']' : '}');
        } else if (IsIdentStart(C) && !FText.substr(FAt).starts_with("inf") &&
                   !FText.substr(FAt).starts_with("NaN")) {
            FValues[Index].Name = Identifier();
            FValues[Index].Kind = TValue::Identifier;
            const std::size_t End = FAt;
            Skip();
            if (FAt < FText.size() && FText[FAt] == '(') {
                // Some(...), a variant with data, a named struct.
                ++FAt;
                FValues[Index].Kind = TValue::Tuple;
                Items(Index, ')');
            } else {
                FAt = End; // what follows a plain name is not its own
            }
        } else if ((C >= '0' && C <= '9') || C == '-' || C == '+' || C == '.' || C == 'i' || C == 'N') {
            while (FAt < FText.size() &&
                   (IsIdentChar(FText[FAt]) || FText[FAt] == '.' || FText[FAt] == '+' || FText[FAt] == '-'))
                ++FAt;
        } else {
            Fail("a value expected");
        }
        FValues[Index].End = FAt;
        return Index;
    }

    std::string_view FText;
    std::size_t FAt = 0;
    std::vector<TValue> FValues;
};

const TValue::TField* FieldOf(const TValue& Struct, std::string_view Name) {
    for (const TValue::TField& Field : Struct.Fields)
        if (Field.Name == Name)
            return &Field;
    return nullptr;
}

// The acceleration struct of an InputConfig's acceleration value: inside Some(...), or the struct itself
// (implicit_some); none for None.
const TValue* AccelStruct(const TParser& Parser, const TValue& Accel) {
    if (Accel.Kind == TValue::Identifier && Accel.Name == "None")
        return nullptr;
    const TValue* Inner = &Accel;
    if (Accel.Kind == TValue::Tuple && Accel.Name == "Some" && Accel.Items.size() == 1)
        Inner = &Parser.Value(Accel.Items.front());
    if (Inner->Kind != TValue::Struct || !FieldOf(*Inner, "speed") || !FieldOf(*Inner, "profile"))
        Parser.FailAt(Accel.Begin, "acceleration without profile and speed");
    return Inner;
}

// The changes that set Speed in the InputConfig Config.
void SetSpeed(std::string_view Text, const TParser& Parser, const TValue& Config, std::string_view Speed,
              bool AddWhereMissing, std::vector<TTextChange>& Changes) {
    if (Config.Kind != TValue::Struct)
        Parser.FailAt(Config.Begin, "no InputConfig");
    const TValue::TField* State = FieldOf(Config, "state");
    if (State == nullptr)
        Parser.FailAt(Config.Begin, "an InputConfig without state");
    const TValue::TField* Accel = FieldOf(Config, "acceleration");
    if (Accel != nullptr) {
        if (const TValue* Inner = AccelStruct(Parser, Parser.Value(Accel->Value))) {
            const TValue& Value = Parser.Value(FieldOf(*Inner, "speed")->Value);
            if (Value.Kind != TValue::Scalar)
                Parser.FailAt(Value.Begin, "a speed that is no number");
            Changes.push_back({Value.Begin, Value.End, std::string(Speed)});
            return;
        }
        if (!AddWhereMissing)
            return;
    } else if (!AddWhereMissing) {
        return;
    }
    // Some((profile: None, speed: ...)) in the printer's form, indented as the fields around.
    const std::string Newline = LineEnd(Text);
    const std::optional<std::string> FieldIndent = IndentBefore(Text, State->NameBegin);
    const std::string CloseIndent = IndentBefore(Text, Config.Close).value_or("");
    std::string Unit = "    ";
    if (FieldIndent && FieldIndent->size() > CloseIndent.size() && FieldIndent->starts_with(CloseIndent))
        Unit = FieldIndent->substr(CloseIndent.size());
    std::string Some;
    if (FieldIndent)
        Some = "Some((" + Newline + *FieldIndent + Unit + "profile: None," + Newline + *FieldIndent + Unit +
               "speed: " + std::string(Speed) + "," + Newline + *FieldIndent + "))";
    else
        Some = "Some((profile: None, speed: " + std::string(Speed) + "))";
    if (Accel != nullptr) {
        const TValue& None = Parser.Value(Accel->Value);
        Changes.push_back({None.Begin, None.End, Some});
        return;
    }
    const TValue& StateValue = Parser.Value(State->Value);
    if (FieldIndent && State->Comma)
        Changes.push_back(
            {State->ItemEnd, State->ItemEnd, Newline + *FieldIndent + "acceleration: " + Some + ","});
    else if (FieldIndent)
        Changes.push_back(
            {StateValue.End, StateValue.End, "," + Newline + *FieldIndent + "acceleration: " + Some});
    else if (State->Comma)
        Changes.push_back({State->ItemEnd, State->ItemEnd, " acceleration: " + Some + ","});
    else
        Changes.push_back({StateValue.End, StateValue.End, ", acceleration: " + Some});
}

} // namespace

std::string NumberText(double Value) {
    std::string Out = AccelText(Value);
    if (Out.find_first_of(".eEin") == std::string::npos)
        Out += ".0";
    return Out;
}

std::optional<double> ReadSpeed(std::string_view Text) {
    TParser Parser(Text);
    const TValue& Config = Parser.Value(Parser.ParseDocument());
    if (Config.Kind != TValue::Struct || FieldOf(Config, "state") == nullptr)
        Parser.FailAt(Config.Begin, "an InputConfig without state");
    const TValue::TField* Accel = FieldOf(Config, "acceleration");
    if (Accel == nullptr)
        return std::nullopt;
    const TValue* Inner = AccelStruct(Parser, Parser.Value(Accel->Value));
    if (Inner == nullptr)
        return std::nullopt;
    const TValue& Value = Parser.Value(FieldOf(*Inner, "speed")->Value);
    double Speed = 0;
    const auto Result = std::from_chars(Text.data() + Value.Begin, Text.data() + Value.End, Speed);
    if (Result.ec != std::errc() || Result.ptr != Text.data() + Value.End || !std::isfinite(Speed))
        Parser.FailAt(Value.Begin, "a speed that is no number");
    return Speed;
}

std::string WriteSpeed(std::string_view Text, std::string_view Speed) {
    TParser Parser(Text);
    const TValue& Config = Parser.Value(Parser.ParseDocument());
    std::vector<TTextChange> Changes;
    SetSpeed(Text, Parser, Config, Speed, true, Changes);
    return ApplyTextChanges(Text, std::move(Changes));
}

std::string WriteDeviceSpeeds(std::string_view Text, std::string_view Speed) {
    TParser Parser(Text);
    const TValue& Map = Parser.Value(Parser.ParseDocument());
    if (Map.Kind != TValue::Map)
        Parser.FailAt(Map.Begin, "no map of devices");
    std::vector<TTextChange> Changes;
    for (const TValue::TField& Entry : Map.Fields)
        SetSpeed(Text, Parser, Parser.Value(Entry.Value), Speed, false, Changes);
    return ApplyTextChanges(Text, std::move(Changes));
}

std::string DefaultInputConfig(std::string_view Speed) {
    return "(\n"
           "    state: Enabled,\n"
           "    acceleration: Some((\n"
           "        profile: None,\n"
           "        speed: " +
           std::string(Speed) +
           ",\n"
           "    )),\n"
           ")";
}

std::string DefaultTouchpadConfig(std::string_view Speed) {
    return "(\n"
           "    state: Enabled,\n"
           "    acceleration: Some((\n"
           "        profile: None,\n"
           "        speed: " +
           std::string(Speed) +
           ",\n"
           "    )),\n"
           "    click_method: Some(Clickfinger),\n"
           "    disable_while_typing: Some(true),\n"
           "    tap_config: Some((\n"
           "        enabled: true,\n"
           "        button_map: Some(LeftRightMiddle),\n"
           "        drag: true,\n"
           "        drag_lock: false,\n"
           "    )),\n"
           ")";
}

} // namespace os::cosmicron
