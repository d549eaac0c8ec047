#include "xml/XMLParser.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace xml {
namespace {

// Records events; OnText runs after each text is recorded.
class TRecorder final : public IXMLBuilder {
public:
    std::function<void()> OnText;
    std::vector<std::string> Events;

    void StartElement(const rtl::String& QName, const rtl::String&, std::vector<TXMLAttribute>) override {
        Events.push_back("start " + rtl::StringToUtf8(QName));
    }
    void EndElement() override { Events.push_back("end"); }
    void Text(rtl::StringView Data) override {
        Events.push_back("text " + rtl::StringToUtf8(Data));
        if (OnText) {
            OnText();
        }
    }
    void CData(const rtl::String&) override { Events.push_back("cdata"); }
    void Comment(const rtl::String&) override { Events.push_back("comment"); }
    void ProcessingInstruction(const rtl::String&, const rtl::String&) override { Events.push_back("pi"); }
    void DocumentType(const rtl::String&, const rtl::String&, const rtl::String&,
                      const rtl::String&) override {
        Events.push_back("doctype");
    }
};

TEST(XMLParser, ParseErrorMessageCarriesReasonLineAndSourceText) {
    const struct {
        std::string Source;
        int Line;
        rtl::String SrcText;
    } Cases[] = {
        {"<root>\n<a>\n</b>\n</root>", 3, u"</b>"},
        {"<root>\r\n<a x='1' x='2'/>\r\n</root>", 2, u"<a x='1' x='2'/>"},
        {"<r>\n  <a>" + std::string(60, 'x') + "</b></r>", 2, u"  <a>" + rtl::String(35, u'x')},
        {"<設定>\n<値>\n</設定>", 3, u"</設定>"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Source);
        for (const std::size_t Chunk : {0u, 1u}) {
            TRecorder R;
            try {
                ParseXML(C.Source, R, Chunk);
                ADD_FAILURE() << "parsed";
            } catch (const rtl::EDOMParseError& E) {
                EXPECT_EQ(E.Line(), C.Line);
                EXPECT_EQ(E.SrcText(), C.SrcText);
                EXPECT_FALSE(E.Reason().empty());
                EXPECT_EQ(E.Message(),
                          E.Reason() + u"\r\n行: " + rtl::IntToStr(C.Line) + u"\r\n" + C.SrcText);
            }
        }
    }
}

// A settings file cut short, as a full disk or a crash of another writer leaves it, says so.
TEST(XMLParser, ATextEndingInsideAnElementIsReportedAsCutShort) {
    for (const std::string Source :
         {"<?xml version=\"1.0\" encoding=\"utf-8\"?><root><Set>", "<root>\n<Set>\n"}) {
        SCOPED_TRACE(Source);
        TRecorder R;
        try {
            ParseXML(Source, R, 0);
            ADD_FAILURE() << "parsed";
        } catch (const rtl::EDOMParseError& E) {
            EXPECT_EQ(E.Reason(), u"ドキュメントが途中で終わっています");
        }
    }
}

TEST(XMLParser, BuilderErrorsStopTheParserAndSurfaceAfterIt) {
    for (const std::size_t Chunk : {0u, 1u}) {
        SCOPED_TRACE(Chunk);
        TRecorder R;
        R.OnText = [&R] {
            if (R.Events.back().ends_with('q')) { // whole or, fed byte by byte, the first piece
                throw rtl::Exception(u"refused");
            }
        };
        try {
            ParseXML("<r>\n<a>qq</a><b/>\n</r>", R, Chunk);
            ADD_FAILURE();
        } catch (const rtl::EDOMParseError& E) {
            EXPECT_EQ(E.Reason(), u"refused");
            EXPECT_EQ(E.Line(), 2);
        }
        EXPECT_TRUE(R.Events.back().starts_with("text q")) << "nothing is reported after the failure";

        TRecorder Other;
        Other.OnText = [] {
            throw std::runtime_error("out of luck");
        };
        EXPECT_THROW(ParseXML("<r>\n<a>text</a><b/>\n</r>", Other, Chunk), std::runtime_error);
    }
}

TEST(XMLParser, SourceAsUtf8) {
    const struct {
        std::string Bytes;
        std::string Want;
        bool Utf16;
    } Cases[] = {
        {"<r/>", "<r/>", false},
        {"\xEF\xBB\xBF<r/>", "<r/>", false},
        {std::string("\xFF\xFE<\0\xE5\x65", 6), "<\xE6\x97\xA5", true},
        {std::string("\xFE\xFF\0<\x65\xE5", 6), "<\xE6\x97\xA5", true},
        {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80", true},
        {std::string("\xFF\xFE\x00\xD8<\0", 6), "\xFF<", true}, // lone surrogate
        {std::string("\xFF\xFE<\0r", 5), "<\xFF", true},        // odd byte
        {std::string("<\0r\0/\0>\0", 8), "<r/>", true},         // no mark: the NUL gives the order
        {std::string("\0<\0r\0/\0>", 8), "<r/>", true},
        {std::string(" \0<\0", 4), " <", true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(testing::PrintToString(C.Bytes));
        bool Utf16 = false;
        EXPECT_EQ(SourceAsUtf8(C.Bytes, Utf16), C.Want);
        EXPECT_EQ(Utf16, C.Utf16);
    }
}

TEST(XMLParser, EntitiesAreExpandedButNeverLoaded) {
    TRecorder R;
    ParseXML("<!DOCTYPE r [<!ENTITY e 'in&#x41;side'>]><r>&e;&amp;&#x263A;</r>", R);
    std::string Text;
    for (const auto& E : R.Events) {
        if (E.starts_with("text ")) {
            Text += E.substr(5);
        }
    }
    EXPECT_EQ(Text, "inAside&\xE2\x98\xBA");
    TRecorder External;
    EXPECT_THROW(ParseXML("<!DOCTYPE r [<!ENTITY e SYSTEM '/etc/hostname'>]><r>&e;</r>", External),
                 rtl::EDOMParseError);
}

} // namespace
} // namespace xml
