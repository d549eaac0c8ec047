#include "settings/XMLIniFiles.h"

#include "os/RegionalSettings.h"
#include "rtl/DateTime.h"
#include "rtl/DateTimeText.h"
#include "rtl/Exceptions.h"
#include "rtl/FormatSettings.h"
#include "xml/FileSystem.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>

namespace settings {
namespace {

using rtl::String;

// Files kept in memory, so that a save and a reload go through the real writer and parser.
class TMemoryFileSystem final : public xml::IFileSystem {
public:
    bool FileExists(const String& FileName) const override { return Files.contains(FileName); }
    std::string ReadFile(const String& FileName) const override {
        const auto It = Files.find(FileName);
        if (It == Files.end())
            throw rtl::EFileError(u"no file " + FileName);
        return It->second;
    }
    void SaveFile(const String& FileName, std::string_view Bytes) const override {
        Files[FileName] = std::string(Bytes);
    }
    mutable std::map<String, std::string> Files;
};

rtl::TDateTime At(int Y, int M, int D, int H = 0, int N = 0, int S = 0, int Ms = 0) {
    rtl::TDateTime Date = 0, Time = 0;
    EXPECT_TRUE(rtl::TryEncodeDate(Y, M, D, Date));
    EXPECT_TRUE(rtl::TryEncodeTime(H, N, S, Ms, Time));
    return rtl::ComposeDateTime(Date, Time);
}

rtl::TFormatSettings German() {
    rtl::TFormatSettings S;
    S.DecimalSeparator = u',';
    S.DateSeparator = u'.';
    S.ShortDateFormat = u"dd/mm/yyyy";
    S.LongTimeFormat = u"hh:nn:ss";
    return S;
}

class XMLIniFileValues : public testing::Test {
protected:
    XMLIniFileValues() : FSaved(rtl::FormatSettings()) {
        rtl::SetFormatSettings(rtl::TFormatSettings());
        Store = std::make_unique<TXMLIniFile>(u"Config.xml", Files);
    }
    ~XMLIniFileValues() override { rtl::SetFormatSettings(FSaved); }

    // Saves the store's document and opens a new store on the file.
    void Reload() {
        Store->UpdateFile();
        Store = std::make_unique<TXMLIniFile>(u"Config.xml", Files);
    }
    xml::IXMLNodePtr Element(const String& Tag) const {
        return Store->RootNode()->ChildNodes().FindNode(Tag);
    }
    String TextOf(const String& Tag) const { return Element(Tag)->Text(); }
    String TypeOf(const String& Tag) const { return Element(Tag)->GetAttribute(u"Type"); }
    // An element holding Text, as a hand-edited file would have it.
    void Put(const String& Tag, const String& Text) { Store->RootNode()->AddChild(Tag)->SetText(Text); }
    bool Modified() const { return Store->XMLDocument()->Modified(); }

    std::shared_ptr<TMemoryFileSystem> Files = std::make_shared<TMemoryFileSystem>();
    std::unique_ptr<TXMLIniFile> Store;

private:
    rtl::TFormatSettings FSaved;
};

TEST_F(XMLIniFileValues, WriterReplacesTextAndTypeInPlace) {
    Store->WriteInteger(u"Set1", 10);
    EXPECT_EQ(TextOf(u"Set1"), u"10");
    EXPECT_EQ(TypeOf(u"Set1"), u"9");
    Store->WriteInteger(u"Set2", 20);
    Element(u"Set1")->SetAttribute(u"Note", u"kept");
    Store->WriteBool(u"Set1", true);
    Store->WriteInteger(u"Set1", 12);
    const auto& Children = Store->RootNode()->ChildNodes();
    EXPECT_EQ(Children.IndexOf(Element(u"Set1").get()) < Children.IndexOf(Element(u"Set2").get()), true);
    EXPECT_EQ(TextOf(u"Set1"), u"12");
    EXPECT_EQ(TypeOf(u"Set1"), u"9");
    EXPECT_EQ(Element(u"Set1")->GetAttribute(u"Note"), u"kept");
    int Count = 0;
    for (int I = 0; I < Children.Count(); ++I)
        Count += Children.Get(I)->NodeName() == u"Set1";
    EXPECT_EQ(Count, 1);
}

TEST_F(XMLIniFileValues, WrittenTextAndType) {
    const rtl::TDateTime Evening = At(2024, 3, 9, 21, 5, 7, 600);
    const struct {
        const char* Name;
        std::function<void(TXMLIniFile&)> Write;
        String Text, Type;
    } Cases[] = {
        {"true", [](TXMLIniFile& F) { F.WriteBool(u"V", true); }, u"-1", u"2"},
        {"false", [](TXMLIniFile& F) { F.WriteBool(u"V", false); }, u"0", u"2"},
        {"currency", [](TXMLIniFile& F) { F.WriteCurrency(u"V", rtl::Currency{125000}); }, u"12.5", u"3"},
        {"large currency", [](TXMLIniFile& F) { F.WriteCurrency(u"V", rtl::Currency{INT64_MAX}); },
         u"922337203685477.5807", u"3"},
        {"date with a time", [&](TXMLIniFile& F) { F.WriteDate(u"V", Evening); }, u"2024-03-09", u"4"},
        {"date-time", [&](TXMLIniFile& F) { F.WriteDateTime(u"V", Evening); }, u"2024-03-09 21:05:07", u"5"},
        {"date-time at midnight", [](TXMLIniFile& F) { F.WriteDateTime(u"V", At(2024, 3, 9)); },
         u"2024-03-09", u"5"},
        {"expand string", [](TXMLIniFile& F) { F.WriteExpandString(u"V", u"%HOME%<x>"); }, u"%HOME%&lt;x&gt;",
         u"6"},
        {"float fixed", [](TXMLIniFile& F) { F.WriteFloat(u"V", 0.0001); }, u"0.0001", u"7"},
        {"float exponent", [](TXMLIniFile& F) { F.WriteFloat(u"V", 0.00001); }, u"1E-5", u"7"},
        {"int64", [](TXMLIniFile& F) { F.WriteInt64(u"V", INT64_MIN); }, u"-9223372036854775808", u"8"},
        {"integer", [](TXMLIniFile& F) { F.WriteInteger(u"V", -3); }, u"-3", u"9"},
        {"string", [](TXMLIniFile& F) { F.WriteString(u"V", u"a<b&c \"q\" 'a'"); },
         u"a&lt;b&amp;c &quot;q&quot; 'a'", u"10"},
        {"string already escaped", [](TXMLIniFile& F) { F.WriteString(u"V", u"&amp;"); }, u"&amp;amp;",
         u"10"},
        {"time", [&](TXMLIniFile& F) { F.WriteTime(u"V", Evening); }, u"21:05:07", u"11"},
        {"no bytes", [](TXMLIniFile& F) { F.WriteBinaryData(u"V", {}); }, u"", u"1"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        Store->XMLDocument()->SetModified(false);
        C.Write(*Store);
        EXPECT_EQ(TextOf(u"V"), C.Text);
        EXPECT_EQ(TypeOf(u"V"), C.Type);
        EXPECT_TRUE(Modified());
    }
    // Under other settings the same values follow them.
    rtl::SetFormatSettings(German());
    Store->WriteFloat(u"F", -1.5e-7);
    Store->WriteCurrency(u"C", rtl::Currency{-1});
    Store->WriteDateTime(u"D", Evening);
    EXPECT_EQ(TextOf(u"F"), u"-1,5E-7");
    EXPECT_EQ(TextOf(u"C"), u"-0,0001");
    EXPECT_EQ(TextOf(u"D"), u"09.03.2024 21:05:07");
}

TEST_F(XMLIniFileValues, BinaryLines) {
    rtl::TBytes Bytes;
    for (int I = 0; I < 33; ++I)
        Bytes.push_back(static_cast<std::uint8_t>(I * 8));
    const String Line1 = u"00,08,10,18,20,28,30,38,40,48,50,58,60,68,70,78";
    const String Line2 = u"80,88,90,98,A0,A8,B0,B8,C0,C8,D0,D8,E0,E8,F0,F8";
    const struct {
        std::size_t Length;
        String Text;
    } Cases[] = {
        {1, u"00"},
        {16, Line1},
        {17, Line1 + u",\r\n80"},
        {32, Line1 + u",\r\n" + Line2},
        {33, Line1 + u",\r\n" + Line2 + u",\r\n00"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Length);
        const rtl::TBytes Part(Bytes.begin(), Bytes.begin() + static_cast<std::ptrdiff_t>(C.Length));
        Store->WriteBinaryData(u"B", Part);
        EXPECT_EQ(TextOf(u"B"), C.Text);
        EXPECT_EQ(TypeOf(u"B"), u"1");
        // The file's parser turns CR LF into a line feed; the bytes come back all the same.
        Reload();
        rtl::TBytes Back{1, 2, 3};
        Store->ReadBinaryData(u"B", Back);
        EXPECT_EQ(Back, Part);
    }
}

TEST_F(XMLIniFileValues, BinaryPieces) {
    const struct {
        String Text;
        rtl::TBytes Bytes;
    } Cases[] = {
        {u"", {}},
        {u"01,,02", {0x01, 0x02}},
        {u"0a,0B", {0x0A, 0x0B}},
        {u"0a, 0B ,ff", {0x0A, 0x0B, 0xFF}},
        {u"1ff", {0xFF}},
        {u"01,", {0x01}},
        {u",,", {}},
        {u"01,\n02\t,\r\n03", {0x01, 0x02, 0x03}},
        {u"\"0a\",\"1\"\"\"", {0x0A}}, // a quoted piece; its doubled quote stays and is then no digit
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Text));
        Store->RootNode()->ChildNodes().Delete(u"B");
        Put(u"B", C.Text);
        rtl::TBytes Back{9, 9, 9, 9};
        if (C.Text.find(u"\"\"") != String::npos) {
            EXPECT_THROW(Store->ReadBinaryData(u"B", Back), rtl::EConvertError);
            continue;
        }
        Store->ReadBinaryData(u"B", Back);
        EXPECT_EQ(Back, C.Bytes);
    }
}

TEST_F(XMLIniFileValues, BadBinaryPieceLeavesThePiecesLength) {
    const struct {
        String Text, Message;
        std::size_t Length;
    } Cases[] = {
        {u"01,zz,03", u"'0xzz' は整数ではありません", 3},
        {u"01,,02,1FFFFFFFF", u"'0x1FFFFFFFF' は整数ではありません", 4},
        {u"\"1,2\",3", u"'0x1,2' は整数ではありません", 2}, // a quoted comma does not cut
        {u"-1", u"'0x-1' は整数ではありません", 1},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Text));
        Store->RootNode()->ChildNodes().Delete(u"B");
        Put(u"B", C.Text);
        rtl::TBytes Buffer(6, 0xEE);
        try {
            Store->ReadBinaryData(u"B", Buffer);
            ADD_FAILURE() << "no error";
        } catch (const rtl::EConvertError& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
        ASSERT_EQ(Buffer.size(), C.Length);
        if (C.Text.starts_with(u"01")) {
            EXPECT_EQ(Buffer[0], 0x01);
        }
    }
}

// PATH is set on every system the tests run on; its value is the expansion to expect.
String PathValue() {
    const char* Path = std::getenv("PATH");
    return Path ? rtl::Utf8ToString(Path) : u"%PATH%";
}

TEST_F(XMLIniFileValues, MissingElementsGiveTheDefaultsUntouched) {
    Store->XMLDocument()->SetModified(false);
    const int Children = Store->RootNode()->ChildNodes().Count();
    EXPECT_EQ(Store->ReadInteger(u"M", 35), 35);
    EXPECT_EQ(Store->ReadInt64(u"M", INT64_MIN), INT64_MIN);
    EXPECT_EQ(Store->ReadBool(u"M", true), true);
    EXPECT_EQ(Store->ReadFloat(u"M", 2.5), 2.5);
    EXPECT_EQ(Store->ReadCurrency(u"M", rtl::Currency{7}), rtl::Currency{7});
    EXPECT_EQ(Store->ReadDate(u"M", 1.75), 1.75);
    EXPECT_EQ(Store->ReadTime(u"M", 1.75), 1.75);
    EXPECT_EQ(Store->ReadDateTime(u"M", -1.25), -1.25);
    EXPECT_EQ(Store->ReadString(u"M", u"&amp;&LT;"), u"&amp;&LT;");                   // not unescaped
    EXPECT_EQ(Store->ReadExpandString(u"M", u"[%PATH%]"), u"[" + PathValue() + u"]"); // but expanded
    rtl::TBytes Buffer{1, 2, 3};
    Store->ReadBinaryData(u"M", Buffer);
    EXPECT_TRUE(Buffer.empty());
    EXPECT_FALSE(Modified());
    EXPECT_EQ(Store->RootNode()->ChildNodes().Count(), Children);
}

TEST_F(XMLIniFileValues, ReadersGoByTheTextAlone) {
    Store->WriteInteger(u"I", 10);
    Store->WriteBool(u"B", true);
    Store->WriteCurrency(u"C", rtl::Currency{125000});
    Store->WriteFloat(u"F", 45000.25);
    Store->WriteTime(u"T", At(1899, 12, 30, 6));
    EXPECT_EQ(Store->ReadString(u"I", u""), u"10");
    EXPECT_EQ(Store->ReadInteger(u"B", 0), -1);
    EXPECT_EQ(Store->ReadBool(u"I", false), true);
    EXPECT_EQ(Store->ReadFloat(u"C", 0), 12.5);
    EXPECT_EQ(Store->ReadDateTime(u"F", 0), 45000.25); // no date text, so a number of days
    EXPECT_EQ(Store->ReadDate(u"I", 0), 10);
    EXPECT_THROW(Store->ReadFloat(u"T", 0), rtl::EConvertError); // a time is no number
}

TEST_F(XMLIniFileValues, ConversionErrors) {
    const struct {
        String Text;
        std::function<void(const TXMLIniFile&)> Read;
        String Message;
    } Cases[] = {
        {u"", [](const TXMLIniFile& F) { F.ReadInteger(u"X", 0); }, u"'' は整数ではありません"},
        {u"42 ", [](const TXMLIniFile& F) { F.ReadInteger(u"X", 0); }, u"'42 ' は整数ではありません"},
        {u"4 2", [](const TXMLIniFile& F) { F.ReadInteger(u"X", 0); }, u"'4 2' は整数ではありません"},
        {u"2147483648", [](const TXMLIniFile& F) { F.ReadInteger(u"X", 0); },
         u"'2147483648' は整数ではありません"},
        {u"abc", [](const TXMLIniFile& F) { F.ReadInt64(u"X", 0); }, u"'abc' は整数ではありません"},
        {u"", [](const TXMLIniFile& F) { F.ReadFloat(u"X", 0); }, u"'' は浮動小数点数ではありません"},
        {u"1,5", [](const TXMLIniFile& F) { F.ReadFloat(u"X", 0); }, u"'1,5' は浮動小数点数ではありません"},
        {u"1E16", [](const TXMLIniFile& F) { F.ReadCurrency(u"X", {}); },
         u"'1E16' は浮動小数点数ではありません"},
        {u"", [](const TXMLIniFile& F) { F.ReadBool(u"X", true); }, u"'' は正しい論理型ではありません"},
        {u"yes", [](const TXMLIniFile& F) { F.ReadBool(u"X", true); }, u"'yes' は正しい論理型ではありません"},
        {u"nan", [](const TXMLIniFile& F) { F.ReadBool(u"X", true); }, u"'nan' は正しい論理型ではありません"},
        {u"inf", [](const TXMLIniFile& F) { F.ReadBool(u"X", false); },
         u"'inf' は正しい論理型ではありません"},
        {u"INF", [](const TXMLIniFile& F) { F.ReadDate(u"X", 0); },
         u"String型から Date 型へのバリアント型変換はできません"},
        {u"NaN", [](const TXMLIniFile& F) { F.ReadDateTime(u"X", 0); },
         u"String型から Date 型へのバリアント型変換はできません"},
        {u"", [](const TXMLIniFile& F) { F.ReadDate(u"X", 0); },
         u"String型から Date 型へのバリアント型変換はできません"},
        {u"someday", [](const TXMLIniFile& F) { F.ReadTime(u"X", 0); },
         u"String型から Date 型へのバリアント型変換はできません"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Message));
        Store->RootNode()->ChildNodes().Delete(u"X");
        Put(u"X", C.Text);
        Store->XMLDocument()->SetModified(false);
        try {
            C.Read(*Store);
            ADD_FAILURE() << "no error";
        } catch (const rtl::Exception& E) {
            EXPECT_EQ(E.Message(), C.Message);
        }
        EXPECT_FALSE(Modified());
    }
    // Empty text is a value for the strings and the bytes.
    Store->WriteString(u"E", u"");
    EXPECT_EQ(Store->ReadString(u"E", u"default"), u"");
    EXPECT_EQ(Store->ReadExpandString(u"E", u"default"), u"");
}

TEST_F(XMLIniFileValues, AcceptedNumberTexts) {
    const struct {
        String Text;
        std::int64_t Integer;
    } Integers[] = {
        {u" 42", 42}, {u"$2A", 42}, {u"0x2a", 42}, {u"$FFFFFFFF", -1}, {u"-2147483648", INT32_MIN}};
    for (const auto& C : Integers) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Text));
        Store->RootNode()->ChildNodes().Delete(u"X");
        Put(u"X", C.Text);
        EXPECT_EQ(Store->ReadInteger(u"X", 0), C.Integer);
    }
    Put(u"L", u"9223372036854775807");
    EXPECT_EQ(Store->ReadInt64(u"L", 0), INT64_MAX);

    const struct {
        String Text;
        bool Value;
    } Bools[] = {{u"-1", true},  {u"1", true},  {u"TRUE", true},   {u"true", true},
                 {u"2.5", true}, {u"0", false}, {u"False", false}, {u"0.0", false}};
    for (const auto& C : Bools) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Text));
        Store->RootNode()->ChildNodes().Delete(u"X");
        Put(u"X", C.Text);
        EXPECT_EQ(Store->ReadBool(u"X", !C.Value), C.Value);
    }
}

// The system's date parser reads by the user's regional settings, so date texts are read under them here; the
// parser's own cases and the fallbacks have tests of their own in os.
rtl::TFormatSettings SystemSettings() {
    return os::CreateSystemRegionalSettings()->Read();
}

// Equal to the millisecond: a system parser may compose the date and the time in another order of rounding.
void ExpectSameMoment(rtl::TDateTime Got, rtl::TDateTime Expected) {
    rtl::TDateTimeParts A, B;
    ASSERT_TRUE(rtl::TryDecodeDateTime(Got, A)) << Got;
    ASSERT_TRUE(rtl::TryDecodeDateTime(Expected, B)) << Expected;
    EXPECT_EQ((std::array{A.Year, A.Month, A.Day, A.Hour, A.Minute, A.Second, A.MSec}),
              (std::array{B.Year, B.Month, B.Day, B.Hour, B.Minute, B.Second, B.MSec}));
}

TEST_F(XMLIniFileValues, DateReading) {
    const rtl::TFormatSettings S = SystemSettings();
    rtl::SetFormatSettings(S);
    const rtl::TDateTime Evening = At(2024, 3, 9, 21, 5, 7);
    const struct {
        String Text;
        rtl::TDateTime Value;
    } Cases[] = {
        {rtl::DateTimeToStr(Evening, S), Evening},
        {rtl::DateToStr(Evening, S), At(2024, 3, 9)},
        {rtl::TimeToStr(Evening, S), At(1899, 12, 30, 21, 5, 7)},
        {rtl::TimeToStr(0, S), 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Text));
        Store->RootNode()->ChildNodes().Delete(u"X");
        Put(u"X", C.Text);
        // Every reader keeps what the text holds: no time is dropped, no date either.
        ExpectSameMoment(Store->ReadDate(u"X", -7), C.Value);
        ExpectSameMoment(Store->ReadTime(u"X", -7), C.Value);
        ExpectSameMoment(Store->ReadDateTime(u"X", -7), C.Value);
    }
    // The writers leave out what their format does not show.
    const rtl::TDateTime Value = At(2024, 3, 9, 21, 5, 7, 999);
    Store->WriteDate(u"D", Value);
    Store->WriteTime(u"T", Value);
    Store->WriteDateTime(u"DT", Value);
    Store->WriteDateTime(u"M", At(1999, 12, 31));
    Reload();
    ExpectSameMoment(Store->ReadDate(u"D", 0), At(2024, 3, 9));
    ExpectSameMoment(Store->ReadTime(u"T", 0), At(1899, 12, 30, 21, 5, 7));
    ExpectSameMoment(Store->ReadDateTime(u"DT", 0), At(2024, 3, 9, 21, 5, 7));
    ExpectSameMoment(Store->ReadDateTime(u"M", 0), At(1999, 12, 31));
    EXPECT_EQ(TextOf(u"M"), rtl::DateToStr(At(1999, 12, 31), S)); // midnight: the date alone
}

TEST_F(XMLIniFileValues, StringsSurviveBothLevelsOfEscaping) {
    Store->WriteString(u"S", u"a<b&c");
    EXPECT_EQ(TextOf(u"S"), u"a&lt;b&amp;c");
    Store->WriteString(u"A", u"&amp;");
    Store->WriteString(u"Q", u"\"'\t\n>");
    Reload();
    EXPECT_NE(Files->Files[u"Config.xml"].find("a&amp;lt;b&amp;amp;c"), std::string::npos);
    EXPECT_EQ(Store->ReadString(u"S", u""), u"a<b&c");
    EXPECT_EQ(Store->ReadString(u"A", u""), u"&amp;");
    EXPECT_EQ(Store->ReadString(u"Q", u""), u"\"'\t\n>");

    const struct {
        String Text, Value;
    } Hand[] = {
        {u"&LT;", u"<"},      {u"&Amp;&QUOT;&gT;", u"&\">"},    {u"&amp;lt;", u"&lt;"},
        {u"&&amp;;", u"&&;"}, {u"&apos;&#60;", u"&apos;&#60;"}, // only the four escapes are the store's
    };
    for (const auto& C : Hand) {
        SCOPED_TRACE(rtl::StringToUtf8(C.Text));
        Store->RootNode()->ChildNodes().Delete(u"X");
        Put(u"X", C.Text);
        EXPECT_EQ(Store->ReadString(u"X", u""), C.Value);
    }
}

TEST_F(XMLIniFileValues, ExpandStrings) {
    Store->WriteExpandString(u"E", u"%PATH%|%TVK_UNDEFINED_4711%|100%|<&>");
    EXPECT_EQ(TypeOf(u"E"), u"6");
    EXPECT_EQ(TextOf(u"E"), u"%PATH%|%TVK_UNDEFINED_4711%|100%|&lt;&amp;&gt;");
    Reload();
    EXPECT_EQ(Store->ReadExpandString(u"E", u""), PathValue() + u"|%TVK_UNDEFINED_4711%|100%|<&>");
    EXPECT_EQ(Store->ReadString(u"E", u""), u"%PATH%|%TVK_UNDEFINED_4711%|100%|<&>");
}

TEST_F(XMLIniFileValues, SectionsAreNoValues) {
    Store->OpenNode(u"/Sec/Inner", true);
    Store->OpenNode(u"/", false);
    Store->XMLDocument()->SetModified(false);
    const std::function<void()> Calls[] = {
        [&] { Store->ReadInteger(u"Sec", 0); },
        [&] { Store->ReadString(u"Sec", u""); },
        [&] {
            rtl::TBytes B;
            Store->ReadBinaryData(u"Sec", B);
        },
        [&] { Store->WriteInteger(u"Sec", 1); },
        [&] { Store->WriteString(u"Sec", u"x"); },
        [&] { Store->WriteExpandString(u"Sec", u"x"); },
        [&] { Store->WriteBinaryData(u"Sec", {1}); },
    };
    for (const auto& Call : Calls)
        EXPECT_THROW(Call(), rtl::EXMLDocError);
    EXPECT_FALSE(Element(u"Sec")->HasAttribute(u"Type"));
    EXPECT_EQ(Element(u"Sec")->ChildNodes().FindNode(u"Inner") != nullptr, true);
    EXPECT_FALSE(Modified());
}

// Random values of every kind, written, saved, loaded and read back.
class XMLIniFileRoundTrip : public XMLIniFileValues, public testing::WithParamInterface<int> {};

String RandomText(std::mt19937& Rng) {
    static const char16_t Pieces[] = u"aZ9 &<>\"';%\t\r\n&amp;設定１ü€";
    std::uniform_int_distribution<int> Length(0, 12), Pick(0, sizeof(Pieces) / 2 - 2), Kind(0, 9);
    String S;
    for (int I = Length(Rng); I > 0; --I) {
        switch (Kind(Rng)) {
        case 0:
            S += u"\U0001F600"; // a surrogate pair
            break;
        case 1:
            S += static_cast<char16_t>(std::uniform_int_distribution<int>(0x20, 0xD7FF)(Rng));
            break;
        default:
            S += Pieces[Pick(Rng)];
        }
    }
    return S;
}

TEST_P(XMLIniFileRoundTrip, EveryKindReadsBack) {
    // The system's formats, and the same with a comma for decimals.
    rtl::TFormatSettings Settings = SystemSettings();
    if (GetParam() == 1)
        Settings.DecimalSeparator = u',';
    rtl::SetFormatSettings(Settings);
    constexpr int PerKind = 2000;
    std::mt19937 Rng(20261215u + static_cast<unsigned>(GetParam()));
    std::uniform_int_distribution<std::int64_t> Any64(INT64_MIN, INT64_MAX);
    std::uniform_int_distribution<std::int32_t> Any32(INT32_MIN, INT32_MAX);
    std::uniform_int_distribution<int> Day(-657434, 2958465), Second(0, 86399), Byte(0, 255), Bytes(0, 40);
    std::uniform_int_distribution<std::int64_t> Mantissa(-999999999999999, 999999999999999);
    std::uniform_int_distribution<int> Exponent(-300, 290);

    struct TValues {
        std::vector<std::int32_t> Integers;
        std::vector<std::int64_t> Int64s, Currencies;
        std::vector<bool> Bools;
        std::vector<double> Floats;
        std::vector<rtl::TDateTime> Dates, Times, DateTimes;
        std::vector<String> Strings;
        std::vector<rtl::TBytes> Binaries;
    } V;
    for (int I = 0; I < PerKind; ++I) {
        V.Integers.push_back(Any32(Rng));
        V.Int64s.push_back(Any64(Rng));
        V.Currencies.push_back(Any64(Rng));
        V.Bools.push_back(Byte(Rng) & 1);
        // Fifteen significant digits are what the text keeps, and every such decimal survives a double.
        V.Floats.push_back(std::stod(std::to_string(Mantissa(Rng)) + "e" + std::to_string(Exponent(Rng))));
        rtl::TDateTime Time = 0;
        const int S = Second(Rng);
        EXPECT_TRUE(rtl::TryEncodeTime(S / 3600, S / 60 % 60, S % 60, 0, Time));
        const double D = Day(Rng);
        V.Dates.push_back(D);
        V.Times.push_back(Time);
        V.DateTimes.push_back(rtl::ComposeDateTime(D, Time));
        // Loading drops text nodes of white space alone, so such a value comes back empty; that is the
        // file format's rule, not the writer's, and is left out here.
        String Text;
        do
            Text = RandomText(Rng);
        while (!Text.empty() && Text.find_first_not_of(u" \t\r\n") == String::npos);
        V.Strings.push_back(Text);
        rtl::TBytes B(static_cast<std::size_t>(Bytes(Rng)));
        for (auto& X : B)
            X = static_cast<std::uint8_t>(Byte(Rng));
        V.Binaries.push_back(std::move(B));
    }
    Store->OpenNode(u"/Values", true);
    for (int I = 0; I < PerKind; ++I) {
        const String N = rtl::IntToStr(I);
        Store->WriteInteger(u"I" + N, V.Integers[I]);
        Store->WriteInt64(u"L" + N, V.Int64s[I]);
        Store->WriteCurrency(u"C" + N, rtl::Currency{V.Currencies[I]});
        Store->WriteBool(u"B" + N, V.Bools[I]);
        Store->WriteFloat(u"F" + N, V.Floats[I]);
        Store->WriteDate(u"D" + N, V.DateTimes[I]);
        Store->WriteTime(u"T" + N, V.DateTimes[I]);
        Store->WriteDateTime(u"DT" + N, V.DateTimes[I]);
        Store->WriteString(u"S" + N, V.Strings[I]);
        Store->WriteExpandString(u"E" + N, V.Strings[I]);
        Store->WriteBinaryData(u"X" + N, V.Binaries[I]);
    }
    Reload();
    ASSERT_TRUE(Store->OpenNode(u"/Values", false));
    // The first value that fails is enough to see the fault.
    for (int I = 0; I < PerKind && !HasFailure(); ++I) {
        const String N = rtl::IntToStr(I);
        SCOPED_TRACE(I);
        EXPECT_EQ(Store->ReadInteger(u"I" + N, 0), V.Integers[I]);
        EXPECT_EQ(Store->ReadInt64(u"L" + N, 0), V.Int64s[I]);
        EXPECT_EQ(Store->ReadCurrency(u"C" + N, {}).Value, V.Currencies[I]);
        EXPECT_EQ(Store->ReadBool(u"B" + N, !V.Bools[I]), V.Bools[I]);
        EXPECT_EQ(Store->ReadFloat(u"F" + N, 0), V.Floats[I]);
        ExpectSameMoment(Store->ReadDate(u"D" + N, 0), V.Dates[I]);
        ExpectSameMoment(Store->ReadTime(u"T" + N, 0), V.Times[I]);
        ExpectSameMoment(Store->ReadDateTime(u"DT" + N, 0), V.DateTimes[I]);
        EXPECT_EQ(Store->ReadString(u"S" + N, u""), V.Strings[I]);
        if (V.Strings[I].find(u'%') == String::npos) { // environment references aside
            EXPECT_EQ(Store->ReadExpandString(u"E" + N, u""), V.Strings[I]);
        }
        rtl::TBytes Back;
        Store->ReadBinaryData(u"X" + N, Back);
        EXPECT_EQ(Back, V.Binaries[I]);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, XMLIniFileRoundTrip, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int>& Info) {
                             return Info.param == 0 ? std::string("SystemFormats")
                                                    : std::string("DecimalComma");
                         });

} // namespace
} // namespace settings
