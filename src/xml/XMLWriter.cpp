#include "xml/XMLWriter.h"

#include "rtl/Exceptions.h"
#include "rtl/Translation.h"
#include "xml/XMLDeclaration.h"
#include "xml/XMLNames.h"

namespace xml {

namespace {

void Check(const IXMLNode& Node, rtl::StringView Data) {
    if (!IsXMLText(Data)) {
        throw rtl::EXMLDocError(
            rtl::TrFormat("ノード \"%1$s\" に XML で書けない文字があります", {Node.NodeName()}));
    }
}

// Output encoded to UTF-8 as it is appended, so that no second copy of the document is made.
class TUtf8Out {
public:
    TUtf8Out& operator+=(char16_t C) { return *this += rtl::StringView(&C, 1); }
    TUtf8Out& operator+=(rtl::StringView S) {
        for (std::size_t I = 0; I < S.size(); ++I) {
            char32_t C = S[I];
            if (C < 0x80) {
                Bytes.push_back(static_cast<char>(C));
                continue;
            }
            if (C >= 0xD800 && C <= 0xDBFF && I + 1 < S.size() && S[I + 1] >= 0xDC00 && S[I + 1] <= 0xDFFF) {
                C = 0x10000 + ((C - 0xD800) << 10) + (S[++I] - 0xDC00);
            } else if (C >= 0xD800 && C <= 0xDFFF) {
                C = 0xFFFD; // content was checked; this is for names only
            }
            if (C < 0x800) {
                Bytes.push_back(static_cast<char>(0xC0 | (C >> 6)));
            } else if (C < 0x10000) {
                Bytes.push_back(static_cast<char>(0xE0 | (C >> 12)));
                Bytes.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
            } else {
                Bytes.push_back(static_cast<char>(0xF0 | (C >> 18)));
                Bytes.push_back(static_cast<char>(0x80 | ((C >> 12) & 0x3F)));
                Bytes.push_back(static_cast<char>(0x80 | ((C >> 6) & 0x3F)));
            }
            Bytes.push_back(static_cast<char>(0x80 | (C & 0x3F)));
        }
        return *this;
    }
    std::string Bytes;
};

class TWriter {
public:
    void Document(const IXMLNode& Doc) {
        const IXMLNodeList& Children = Doc.ChildNodes();
        for (int I = 0; I < Children.Count(); ++I) {
            Node(*Children.Get(I));
            FOut += u'\n';
        }
    }

    TUtf8Out FOut;

private:
    void Node(const IXMLNode& N) {
        switch (N.NodeType()) {
        case TNodeType::ntElement:
            Element(N);
            break;
        case TNodeType::ntText:
            Check(N, N.NodeValue());
            FOut += EscapeText(N.NodeValue());
            break;
        case TNodeType::ntCData:
            CData(N);
            break;
        case TNodeType::ntComment:
            Comment(N);
            break;
        case TNodeType::ntProcessingInstr:
            PI(N);
            break;
        case TNodeType::ntDocType:
            DocType(N);
            break;
        case TNodeType::ntDocument:
            throw rtl::EXMLDocError(rtl::Tr("ドキュメントのノードは子にできません"));
        }
    }

    void Element(const IXMLNode& N) {
        const rtl::String Name = N.NodeName();
        FOut += u'<';
        FOut += Name;
        for (const auto& A : N.Attributes()) {
            Check(N, A.Value);
            FOut += u' ';
            FOut += A.Name;
            FOut += u"=\"";
            FOut += EscapeAttribute(A.Value);
            FOut += u'"';
        }
        const IXMLNodeList& Children = N.ChildNodes();
        if (Children.Count() == 0) {
            FOut += u"/>";
            return;
        }
        FOut += u'>';
        for (int I = 0; I < Children.Count(); ++I) {
            Node(*Children.Get(I));
        }
        FOut += u"</";
        FOut += Name;
        FOut += u'>';
    }

    void CData(const IXMLNode& N) {
        const rtl::String Data = N.NodeValue();
        Check(N, Data);
        // A section cannot hold "]]>", and a CR in it would read back as LF: such data goes out as
        // escaped text, which reads back as one text node with the same data.
        if (Data.find(u"]]>") != rtl::String::npos || Data.find(u'\r') != rtl::String::npos) {
            FOut += EscapeText(Data);
            return;
        }
        FOut += u"<![CDATA[" + Data + u"]]>";
    }

    void Comment(const IXMLNode& N) {
        const rtl::String Data = N.NodeValue();
        Check(N, Data);
        if (Data.find(u"--") != rtl::String::npos || (!Data.empty() && Data.back() == u'-')) {
            throw rtl::EXMLDocError(rtl::Tr("コメントに \"--\" は書けません"));
        }
        FOut += u"<!--" + Data + u"-->";
    }

    void PI(const IXMLNode& N) {
        rtl::String Data = N.NodeValue();
        Check(N, Data);
        if (Data.find(u"?>") != rtl::String::npos) {
            throw rtl::EXMLDocError(rtl::Tr("処理命令のデータに \"?>\" は書けません"));
        }
        if (N.NodeName() == u"xml") {
            auto Decl = TXMLDeclaration::Parse(Data);
            if (!Decl.Encoding.empty() && !rtl::SameTextAscii(Decl.Encoding, u"utf-8")) {
                Decl.Encoding = u"UTF-8";
                Data = Decl.Format();
            }
        }
        FOut += u"<?" + N.NodeName();
        if (!Data.empty()) {
            FOut += u' ' + Data;
        }
        FOut += u"?>";
    }

    void DocType(const IXMLNode& N) {
        const auto Literal = [](const rtl::String& S) {
            const char16_t Q = S.find(u'"') == rtl::String::npos ? u'"' : u'\'';
            return Q + S + Q;
        };
        FOut += u"<!DOCTYPE " + N.NodeName();
        if (!N.PublicId().empty()) {
            FOut += u" PUBLIC " + Literal(N.PublicId()) + u' ' + Literal(N.SystemId());
        } else if (!N.SystemId().empty()) {
            FOut += u" SYSTEM " + Literal(N.SystemId());
        }
        if (!N.NodeValue().empty()) {
            FOut += u" [" + N.NodeValue() + u']';
        }
        FOut += u'>';
    }
};

} // namespace

std::string WriteXML(const IXMLNode& DocumentNode) {
    TWriter W;
    W.Document(DocumentNode);
    return std::move(W.FOut.Bytes);
}

namespace {

// Markup characters as references. Attribute values are normalised on reading, so there white space other
// than blanks must be references too; in text only a raw CR would come back changed (as LF).
rtl::String EscapeMarkup(rtl::StringView S, bool InAttribute) {
    rtl::String Out;
    Out.reserve(S.size());
    for (const char16_t C : S) {
        switch (C) {
        case u'&':
            Out += u"&amp;";
            break;
        case u'<':
            Out += u"&lt;";
            break;
        case u'>':
            Out += u"&gt;";
            break;
        case u'\r':
            Out += u"&#13;";
            break;
        case u'"':
            Out += InAttribute ? u"&quot;" : u"\"";
            break;
        case u'\t':
            Out += InAttribute ? u"&#9;" : u"\t";
            break;
        case u'\n':
            Out += InAttribute ? u"&#10;" : u"\n";
            break;
        default:
            Out += C;
        }
    }
    return Out;
}

} // namespace

rtl::String EscapeText(rtl::StringView S) {
    return EscapeMarkup(S, false);
}

rtl::String EscapeAttribute(rtl::StringView S) {
    return EscapeMarkup(S, true);
}

} // namespace xml
