// The XmlLite adapter itself: its errors, what it does with a builder's errors, and that nothing outside the
// document is read.

#include "rtl/win32/SystemLibrary.h"
#include "rtl/win32/WideString.h"
#include "support/ScratchFolder.h"
#include "xml/XMLParser.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace xml {
namespace {

// Records the elements it is given; raises Error when it meets an element named "stop".
class TRecordingBuilder : public IXMLBuilder {
public:
    std::function<void()> OnStop;
    rtl::String Log;

    void StartElement(const rtl::String& QName, const rtl::String&, std::vector<TXMLAttribute>) override {
        if (QName == u"stop" && OnStop)
            OnStop();
        Log += u"<" + QName + u">";
    }
    void EndElement() override { Log += u"</>"; }
    void Text(rtl::StringView Data) override { Log += Data; }
    void CData(const rtl::String& Data) override { Log += u"[" + Data + u"]"; }
    void Comment(const rtl::String&) override {}
    void ProcessingInstruction(const rtl::String& Target, const rtl::String& Data) override {
        Log += u"?" + Target + u" " + Data + u"?";
    }
    void DocumentType(const rtl::String&, const rtl::String&, const rtl::String&,
                      const rtl::String&) override {}
};

rtl::EDOMParseError ParseError(std::string_view Bytes, TRecordingBuilder& Builder) {
    try {
        ParseXML(Bytes, Builder);
    } catch (const rtl::EDOMParseError& E) {
        return E;
    }
    ADD_FAILURE() << "no parse error";
    return rtl::EDOMParseError(u"", u"", 0, u"");
}

TEST(XmlLiteParser, ErrorsNameReasonLineAndTheLinesFirstFortyCharacters) {
    TRecordingBuilder Builder;
    const rtl::EDOMParseError E =
        ParseError("<root>\n<a>\n</b><!-- and a long tail that goes beyond forty -->\n"
                   "</root>",
                   Builder);
    EXPECT_EQ(E.Line(), 3);
    EXPECT_EQ(E.Reason(), u"終了タグが開始タグと一致しません");
    EXPECT_EQ(E.SrcText(), u"</b><!-- and a long tail that goes beyon");
    EXPECT_EQ(E.Message(), E.Reason() + u"\r\n行: 3\r\n" + E.SrcText());
}

TEST(XmlLiteParser, AnEmptyDocumentFailsOnItsFirstLine) {
    TRecordingBuilder Builder;
    EXPECT_EQ(ParseError("", Builder).Line(), 1);
    EXPECT_EQ(ParseError("   ", Builder).Line(), 1);
}

TEST(XmlLiteParser, BuilderErrorsBecomeParseErrorsAtTheirLine) {
    TRecordingBuilder Builder;
    Builder.OnStop = [] {
        throw rtl::EXMLDocError(u"too deep");
    };
    const rtl::EDOMParseError E = ParseError("<r>\n<a/>\n<stop/>\n</r>", Builder);
    EXPECT_EQ(E.Reason(), u"too deep");
    EXPECT_EQ(E.Line(), 3);
    EXPECT_EQ(E.SrcText(), u"<stop/>");
    // Nothing after the failing element reached the builder.
    EXPECT_EQ(Builder.Log, u"<r>\n<a></>\n");
}

TEST(XmlLiteParser, OtherExceptionsPassThroughUnchanged) {
    TRecordingBuilder Builder;
    Builder.OnStop = [] {
        throw std::runtime_error("out of something");
    };
    EXPECT_THROW(ParseXML("<r><stop/></r>", Builder), std::runtime_error);
}

TEST(XmlLiteParser, EmptyElementsEndAndBlanksOutsideTheDocumentElementAreDropped) {
    TRecordingBuilder Builder;
    ParseXML("<?xml version='1.0' standalone='yes'?>\n<r><e a='1'/> <![CDATA[c]]></r>\n", Builder);
    EXPECT_EQ(Builder.Log, u"?xml version=\"1.0\" standalone=\"yes\"?<r><e></> [c]</>");
}

TEST(XmlLiteParser, NothingIsReadFromOutsideTheDocument) {
    // A document type on a file that defines the entity the document uses: the file must stay unread, so
    // its text never reaches the document (the reference fails, or stays unexpanded under Wine).
    const testsupport::TScratchFolder Scratch("tavelko-dtd");
    const std::filesystem::path Dtd = Scratch.Path() / "outside.dtd";
    std::ofstream(Dtd) << "<!ENTITY secret \"from the outside\">";
    const std::string Url = "file:///" + Dtd.generic_string();

    TRecordingBuilder Builder;
    const std::string Document = "<!DOCTYPE r SYSTEM \"" + Url + "\"><r>&secret;</r>";
    try {
        ParseXML(Document, Builder);
    } catch (const rtl::EDOMParseError&) {
    }
    EXPECT_EQ(Builder.Log.find(u"from the outside"), rtl::String::npos) << rtl::StringToUtf8(Builder.Log);
}

// LoadLibraryExW as a Windows 7 without KB2533623 has it: the search flags are refused. Calls are kept.
std::vector<std::pair<std::wstring, DWORD>> LoadCalls;
HMODULE WINAPI LoadWithoutSearchFlags(LPCWSTR Name, HANDLE File, DWORD Flags) {
    LoadCalls.emplace_back(Name, Flags);
    if ((Flags & LOAD_LIBRARY_SEARCH_SYSTEM32) != 0) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return ::LoadLibraryExW(Name, File, Flags);
}

TEST(XmlLiteParser, XmlLiteComesFromTheSystemFolderWhereTheSearchFlagIsRefused) {
    LoadCalls.clear();
    const HMODULE Module = rtl::LoadSystemLibrary(L"xmllite.dll", LoadWithoutSearchFlags);
    ASSERT_NE(Module, nullptr);
    EXPECT_NE(::GetProcAddress(Module, "CreateXmlReader"), nullptr);
    ::FreeLibrary(Module);

    wchar_t System[MAX_PATH] = {};
    ASSERT_NE(::GetSystemDirectoryW(System, MAX_PATH), 0u);
    ASSERT_EQ(LoadCalls.size(), 2u);
    EXPECT_EQ(LoadCalls[1].first, std::wstring(System) + L"\\xmllite.dll");
}

} // namespace
} // namespace xml
