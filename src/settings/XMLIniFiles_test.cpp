#include "settings/XMLIniFiles.h"

#include "rtl/Exceptions.h"
#include "xml/FileSystem.h"
#include "xml/XMLDocument.h"

#include "support/FileBytes.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace settings {

// Reaches the private helpers.
struct TXMLIniFilePeer {
    static rtl::String Expand(const TXMLIniFile& F, const rtl::String& P) { return F.ExpandLocationPath(P); }
    static std::vector<rtl::String> Split(const rtl::String& P) { return TXMLIniFile::SplitLocationPath(P); }
    static xml::IXMLNodePtr FindChild(const TXMLIniFile& F, const rtl::String& Tag) {
        return F.FindChild(Tag);
    }
};

namespace {

namespace fs = std::filesystem;

const fs::path Fixtures = fs::path(TAVELKO_SOURCE_DIR) / "tests/fixtures/xml";

// The real files, with the saves counted and, when told, refused as a full disk would.
class TRecordingFiles final : public xml::IFileSystem {
public:
    bool FileExists(const rtl::String& F) const override { return FReal->FileExists(F); }
    std::string ReadFile(const rtl::String& F) const override { return FReal->ReadFile(F); }
    void SaveFile(const rtl::String& F, std::string_view Bytes) const override {
        ++Saves;
        if (FailSaves) {
            throw rtl::EFileError(u"ディスクがいっぱいです");
        }
        FReal->SaveFile(F, Bytes);
    }
    mutable int Saves = 0;
    bool FailSaves = false;

private:
    std::shared_ptr<xml::IFileSystem> FReal = xml::NewFileSystem();
};

// Writes an integer value the way the store does: text and Type 9.
void WriteInt(TXMLIniFile& F, const rtl::String& Tag, std::int32_t Value) {
    F.WriteInteger(Tag, Value);
}

std::vector<std::string> Names(const TXMLIniFile& F, const xml::IXMLNodePtr& Parent = nullptr) {
    rtl::TStrings S;
    F.GetNodeNames(S, Parent);
    std::vector<std::string> Out;
    for (const auto& N : S.Items()) {
        Out.push_back(rtl::StringToUtf8(N));
    }
    return Out;
}

class XMLIniFile : public testing::Test {
protected:
    rtl::String Name(const std::string& Leaf) const { return rtl::Utf8ToString((FDir / Leaf).string()); }
    rtl::String CopyFixture(const std::string& Fixture) const {
        fs::copy_file(Fixtures / Fixture, FDir / "Config.xml");
        return Name("Config.xml");
    }
    std::string Saved() const { return testsupport::FileBytes(FDir / "Config.xml"); }

    testsupport::TScratchFolder FScratch{"tavelko-ini"};
    fs::path FDir = FScratch.Path();
    std::shared_ptr<TRecordingFiles> FFiles = std::make_shared<TRecordingFiles>();
};

TEST_F(XMLIniFile, NewDocumentGivesTheGoldenFile) {
    const rtl::String File = Name("Config.xml");
    {
        TXMLIniFile Ini(File, FFiles);
        ASSERT_TRUE(Ini.OpenNode(u"/Set", true));
        EXPECT_EQ(Names(Ini, Ini.RootNode()), (std::vector<std::string>{"#text", "#text", "Set", "#text"}));
        WriteInt(Ini, u"Set1", 10);
        WriteInt(Ini, u"Set2", 20);
        EXPECT_EQ(Ini.ChildNodesCount(), 7);
        EXPECT_EQ(Ini.GetNodeType(u"Set2"), xdtInteger);
        EXPECT_EQ(Names(Ini),
                  (std::vector<std::string>{"#text", "#text", "Set1", "#text", "#text", "Set2", "#text"}));
        Ini.UpdateFile();
    }
    EXPECT_EQ(Saved(), testsupport::FileBytes(Fixtures / "settings.xml"));

    TXMLIniFile Again(File, FFiles);
    EXPECT_EQ(Again.ChildNodesCount(), 1);
    ASSERT_TRUE(Again.OpenNode(u"/Set", false));
    EXPECT_EQ(Names(Again), (std::vector<std::string>{"Set1", "Set2"}));
}

TEST_F(XMLIniFile, CreateOnNoNameNewAndExistingFiles) {
    const std::string Empty = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root/>\n";
    {
        TXMLIniFile Ini(u"", FFiles);
        EXPECT_EQ(Ini.XMLDocument()->SaveToBytes(), Empty);
        EXPECT_TRUE(Ini.XMLDocument()->Modified());
        Ini.UpdateFile();
        EXPECT_EQ(FFiles->Saves, 0);
    }
    {
        TXMLIniFile Ini(Name("Config.xml"), FFiles);
        EXPECT_EQ(FFiles->Saves, 1);
        EXPECT_EQ(Saved(), Empty);
        EXPECT_FALSE(Ini.XMLDocument()->Modified());
        EXPECT_EQ(Ini.RootNodeName(), u"root");
        EXPECT_EQ(Ini.CurrentLocationPath(), u"/");
        EXPECT_EQ(Ini.CurrentNode(), Ini.RootNode());
    }
    fs::remove(FDir / "Config.xml");
    CopyFixture("namespaces.xml");
    {
        TXMLIniFile Ini(Name("Config.xml"), FFiles);
        EXPECT_EQ(Ini.RootNodeName(), u"r");
        EXPECT_FALSE(Ini.XMLDocument()->Modified());
        Ini.UpdateFile();
        EXPECT_EQ(FFiles->Saves, 1) << "an unchanged document is not written";
        EXPECT_EQ(Saved(), testsupport::FileBytes(Fixtures / "namespaces.xml"));
    }
}

TEST_F(XMLIniFile, CreateFailures) {
    std::ofstream(FDir / "Config.xml") << "<root>\n<a>\n</b>\n</root>\n";
    try {
        TXMLIniFile Ini(Name("Config.xml"));
        ADD_FAILURE();
    } catch (const rtl::EDOMParseError& E) {
        EXPECT_EQ(E.Message(), E.Reason() + u"\r\n行: 3\r\n</b>");
    }
    EXPECT_THROW(TXMLIniFile(Name("missing/Config.xml")), rtl::EFileError);
    fs::create_directory(FDir / "Folder.xml");
    EXPECT_THROW(TXMLIniFile(Name("Folder.xml")), rtl::EFileError);
    EXPECT_EQ(std::distance(fs::directory_iterator(FDir), fs::directory_iterator()), 2)
        << "no file left behind";
}

TEST_F(XMLIniFile, OpeningAndTestingLocationPaths) {
    enum TOp { Open, OpenCreate, Exists, Close };
    const struct {
        TOp Op;
        const char16_t* Path;
        bool Want;
        const char16_t* WantPath; // CurrentLocationPath afterwards
    } Steps[] = {
        {Open, u"/Set", false, u"/"},
        {Exists, u"/Set", false, u"/"},
        {OpenCreate, u"/Set", true, u"/Set/"},
        {OpenCreate, u"Sub", true, u"/Set/Sub/"},
        {Open, u"", true, u"/Set/Sub/"},
        {Open, u"/", true, u"/"},
        {OpenCreate, u"/", true, u"/"},
        {Open, u"/Set/", true, u"/Set/"},
        {Open, u"/set", false, u"/Set/"},
        {Exists, u"/Set/Sub", true, u"/Set/"},
        {Exists, u"Sub", true, u"/Set/"},
        {Close, u"", true, u"/Set/"},
        {Open, u"Sub", true, u"/Set/Sub/"},
        {Open, u"/Set//Sub", false, u"/Set/Sub/"},
        {Open, u"/\"Set\"/\"Sub\"", true, u"/\"Set\"/\"Sub\"/"},
        {OpenCreate, u"/Set/Sub", true, u"/Set/Sub/"},
        {Open, u"..", false, u"/Set/Sub/"},
        {Exists, u"/Set ", false, u"/Set/Sub/"},
    };
    TXMLIniFile Ini(u"");
    for (const auto& S : Steps) {
        SCOPED_TRACE(rtl::StringToUtf8(S.Path));
        bool Got = true;
        switch (S.Op) {
        case Open:
            Got = Ini.OpenNode(S.Path, false);
            break;
        case OpenCreate:
            Got = Ini.OpenNode(S.Path, true);
            break;
        case Exists:
            Got = Ini.NodeExists(S.Path);
            break;
        case Close:
            Ini.CloseNode();
            break;
        }
        EXPECT_EQ(Got, S.Want);
        EXPECT_EQ(Ini.CurrentLocationPath(), S.WantPath);
    }
    EXPECT_EQ(Ini.CurrentNode()->NodeName(), u"Sub");
    ASSERT_TRUE(Ini.OpenNode(u"/Set", false));
    EXPECT_EQ(Ini.ChildNodesCount(), 4) << "Sub was created once";
}

TEST_F(XMLIniFile, FirstOfTwoNamesakesAndBlanksInNames) {
    std::ofstream(FDir / "Config.xml") << "<root><A><x/></A><A><y/></A><B/></root>";
    TXMLIniFile Ini(Name("Config.xml"));
    EXPECT_TRUE(Ini.NodeExists(u"/A/x"));
    EXPECT_FALSE(Ini.NodeExists(u"/A/y"));
    EXPECT_TRUE(Ini.NodeExists(u"/B"));
    EXPECT_FALSE(Ini.NodeExists(u"/B "));
    EXPECT_FALSE(Ini.NodeExists(u"/ B"));
}

TEST_F(XMLIniFile, InvalidComponentWithCreation) {
    TXMLIniFile Ini(u"");
    Ini.XMLDocument()->SetModified(false);
    for (const char16_t* Path : {u"/A/1bad/C", u"/A/has blank", u"/A//C", u"/A/\"\"/C"}) {
        SCOPED_TRACE(rtl::StringToUtf8(Path));
        EXPECT_THROW(Ini.OpenNode(Path, true), rtl::EXMLDocError);
        EXPECT_EQ(Ini.CurrentLocationPath(), u"/");
    }
    EXPECT_TRUE(Ini.NodeExists(u"/A")) << "what was created before the bad component stays";
    EXPECT_TRUE(Ini.XMLDocument()->Modified());
}

TEST_F(XMLIniFile, SplittingAndExpansion) {
    const struct {
        const char16_t* Path;
        std::vector<rtl::String> Want;
    } Splits[] = {
        {u"/", {u"", u""}},
        {u"/A/B/", {u"", u"A", u"B", u""}},
        {u"//", {u"", u"", u""}},
        {u"/ A\t/", {u"", u" A\t", u""}},
        {u"/\"a/b\"/", {u"", u"a/b", u""}},
        {u"/\"a\"\"b\"/", {u"", u"a\"b", u""}},
        {u"/\"a\"b/", {u"", u"a", u"b", u""}},
        {u"/a\"b\"/", {u"", u"a\"b\"", u""}},
        {u"/\"\"/", {u"", u"", u""}},
        {u"/\"open/", {u"", u"open", u""}}, // an unclosed quote runs to the final slash
    };
    for (const auto& S : Splits) {
        SCOPED_TRACE(rtl::StringToUtf8(S.Path));
        EXPECT_EQ(TXMLIniFilePeer::Split(S.Path), S.Want);
    }

    TXMLIniFile Ini(u"");
    Ini.OpenNode(u"/Set", true);
    const struct {
        const char16_t* Path;
        const char16_t* Want;
    } Expansions[] = {
        {u"", u"/Set/"}, {u"A", u"/Set/A/"},    {u"A/", u"/Set/A/"},      {u"/x", u"/x/"},
        {u"//", u"//"},  {u"A//", u"/Set/A//"}, {u"./..", u"/Set/./../"},
    };
    for (const auto& E : Expansions) {
        SCOPED_TRACE(rtl::StringToUtf8(E.Path));
        EXPECT_EQ(TXMLIniFilePeer::Expand(Ini, E.Path), E.Want);
    }

    const struct {
        const char16_t* S;
        int Index;
        bool Want;
    } Slashes[] = {{u"/a/", 1, true},  {u"/a/", 3, true}, {u"/a/", 2, false}, {u"/a/", 0, false},
                   {u"/a/", 4, false}, {u"", 0, false},   {u"/", -1, false}};
    for (const auto& S : Slashes) {
        EXPECT_EQ(IsSlashAt(S.S, S.Index), S.Want) << rtl::StringToUtf8(S.S) << " " << S.Index;
    }
    EXPECT_EQ(IncludeTrailingSlash(u""), u"/");
    EXPECT_EQ(IncludeTrailingSlash(u"a"), u"a/");
    EXPECT_EQ(IncludeTrailingSlash(u"a/"), u"a/");
}

TEST_F(XMLIniFile, LoadedFileLosesItsFormattingNewElementsAreIndented) {
    TXMLIniFile Ini(CopyFixture("settings.xml"));
    EXPECT_EQ(Ini.ChildNodesCount(), 1);
    ASSERT_TRUE(Ini.OpenNode(u"/Set", false));
    WriteInt(Ini, u"Set1", 12);
    WriteInt(Ini, u"Set3", 30);
    Ini.UpdateFile();
    EXPECT_EQ(Saved(),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<root><Set><Set1 Type=\"9\">12</Set1><Set2 Type=\"9\">20</Set2>\t<Set3 Type=\"9\">30</Set3>\n"
              "\t</Set></root>\n");
}

TEST_F(XMLIniFile, ForeignContentSurvivesAChange) {
    TXMLIniFile Ini(CopyFixture("foreign-content.xml"));
    ASSERT_TRUE(Ini.OpenNode(u"/Set", false));
    WriteInt(Ini, u"Set1", 12);
    Ini.UpdateFile();
    EXPECT_EQ(Saved(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<!-- kept before the document element -->\n"
              "<!DOCTYPE config [\n  <!ENTITY maker \"Orvin Project\">\n  <!ELEMENT config ANY>\n]>\n"
              "<?editor layout=\"wide\"?>\n"
              "<config xmlns:x=\"urn:example:extra\"><x:window left=\"10\" top=\"20\"/>"
              "<!-- a note: 設定 --><script><![CDATA[if (a < b && c) { return 1; }]]></script>"
              "<split><![CDATA[x]]]]><![CDATA[>y]]></split>"
              "<about>Orvin Project &amp; friends ☺</about>"
              "<Set><Set1 Type=\"9\">12</Set1></Set></config>\n"
              "<!-- after -->\n");
}

TEST_F(XMLIniFile, FailedUpdateKeepsTheDocumentModified) {
    TXMLIniFile Ini(CopyFixture("settings.xml"), FFiles);
    Ini.OpenNode(u"/Set", false);
    WriteInt(Ini, u"Set1", 12);
    FFiles->FailSaves = true;
    EXPECT_THROW(Ini.UpdateFile(), rtl::EFileError);
    EXPECT_TRUE(Ini.XMLDocument()->Modified());
    EXPECT_EQ(Saved(), testsupport::FileBytes(Fixtures / "settings.xml"));
    FFiles->FailSaves = false;
    Ini.UpdateFile();
    EXPECT_FALSE(Ini.XMLDocument()->Modified());
    EXPECT_NE(Saved().find("12"), std::string::npos);
}

TEST_F(XMLIniFile, CreateAndDeleteNodes) {
    TXMLIniFile Ini(u"");
    Ini.OpenNode(u"/Set", true);
    WriteInt(Ini, u"Set1", 10);
    WriteInt(Ini, u"Set2", 20);
    Ini.XMLDocument()->SetModified(false);

    EXPECT_TRUE(Ini.DeleteNode(u"Missing"));
    EXPECT_FALSE(Ini.XMLDocument()->Modified());
    EXPECT_TRUE(Ini.DeleteNode(u"Set1"));
    EXPECT_TRUE(Ini.XMLDocument()->Modified());
    EXPECT_EQ(Names(Ini), (std::vector<std::string>{"#text", "#text", "#text", "#text", "Set2", "#text"}));

    EXPECT_TRUE(Ini.CreateNode(u"Twin"));
    EXPECT_TRUE(Ini.CreateNode(u"Twin"));
    EXPECT_FALSE(Ini.HasChildNodes(Ini.ChildNodeByName(u"Twin")));
    EXPECT_TRUE(Ini.HasChildNodes(Ini.ChildNodeByName(u"Set2")));
    Ini.ChildNodes(7)->SetAttribute(u"n", u"first");
    EXPECT_EQ(Ini.ChildNodes(7)->NodeName(), u"Twin");
    EXPECT_EQ(TXMLIniFilePeer::FindChild(Ini, u"Twin")->GetAttribute(u"n"), u"first");

    const int Before = Ini.ChildNodesCount();
    Ini.XMLDocument()->SetModified(false);
    EXPECT_FALSE(Ini.CreateNode(u"bad name"));
    EXPECT_FALSE(Ini.CreateNode(u""));
    EXPECT_EQ(Ini.ChildNodesCount(), Before);
    EXPECT_FALSE(Ini.XMLDocument()->Modified());

    // An explicit parent instead of the current node; the current path never moves.
    const xml::IXMLNodePtr Root = Ini.RootNode();
    EXPECT_TRUE(Ini.CreateNode(u"Other", Root));
    EXPECT_EQ(Ini.ChildNodeByName(u"Other", Root)->ParentNode(), Root);
    EXPECT_TRUE(Ini.DeleteNode(u"Other", Root));
    EXPECT_THROW(Ini.ChildNodeByName(u"Other", Root), rtl::EXMLDocError);
    EXPECT_EQ(Ini.CurrentLocationPath(), u"/Set/");
}

TEST_F(XMLIniFile, GetNodeNamesAppends) {
    TXMLIniFile Ini(u"");
    Ini.CreateNode(u"A");
    rtl::TStrings S;
    S.Add(u"kept");
    Ini.GetNodeNames(S);
    EXPECT_EQ(S.Items(), (std::vector<rtl::String>{u"kept", u"#text", u"#text", u"A", u"#text"}));
}

TEST_F(XMLIniFile, GetNodeType) {
    const struct {
        const char* Type; // nullptr: no attribute
        int Want;         // -1: the variant conversion error
    } Cases[] = {
        {"9", xdtInteger}, {"11", xdtTime}, {"0", xdtUnknown}, {"265", 9},  {" 7 ", 7},  {"+2", 2},
        {"-1", 255},       {"", -1},        {"abc", -1},       {"1.5", -1}, {"0x1", -1}, {nullptr, -1},
    };
    TXMLIniFile Ini(u"");
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Type ? C.Type : "(none)");
        Ini.DeleteNode(u"V");
        Ini.CreateNode(u"V");
        if (C.Type) {
            Ini.ChildNodeByName(u"V")->SetAttribute(u"Type", rtl::Utf8ToString(C.Type));
        }
        if (C.Want < 0) {
            EXPECT_THROW(Ini.GetNodeType(u"V"), rtl::EVariantTypeCastError);
        } else {
            EXPECT_EQ(static_cast<int>(Ini.GetNodeType(u"V")), C.Want);
        }
    }
    try {
        Ini.GetNodeType(u"Missing");
        ADD_FAILURE();
    } catch (const rtl::EXMLDocError& E) {
        EXPECT_EQ(E.Message(), u"ノード \"Missing\" が見つかりません");
    }
}

TEST_F(XMLIniFile, ChildAccessErrors) {
    TXMLIniFile Ini(u"");
    Ini.CreateNode(u"A");
    const int Count = Ini.ChildNodesCount();
    EXPECT_EQ(Count, 4);
    for (const int Index : {-1, Count}) {
        try {
            Ini.ChildNodes(Index);
            ADD_FAILURE();
        } catch (const rtl::EListError& E) {
            EXPECT_EQ(E.Message(),
                      u"リストのインデックスが範囲を超えています (" + rtl::IntToStr(Index) + u")");
        }
    }
    EXPECT_THROW(Ini.ChildNodeByName(u"B"), rtl::EXMLDocError);
    EXPECT_EQ(Ini.ChildNodesCount(), Count) << "never creates";
    EXPECT_EQ(Ini.ChildNodes(2)->NodeName(), u"A");
}

} // namespace
} // namespace settings
