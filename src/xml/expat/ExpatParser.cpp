// The expat backend of ParseXML. Expat runs without its own namespace processing so that attributes keep
// their written order; prefixes are resolved here against the declarations in scope.

#include "xml/EntityExpansion.h"
#include "xml/XMLNames.h"
#include "xml/XMLParser.h"

#include <expat.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace xml {

namespace {

// The 1-based line of Offset in Text, counted as expat counts: CR LF, CR and LF each end a line.
int LineAt(std::string_view Text, std::size_t Offset) {
    int Line = 1;
    for (std::size_t I = 0; I < Offset && I < Text.size(); ++I) {
        if (Text[I] == '\n' || (Text[I] == '\r' && (I + 1 >= Text.size() || Text[I + 1] != '\n'))) {
            ++Line;
        }
    }
    return Line;
}

rtl::String Str(const XML_Char* S) {
    return S ? rtl::Utf8ToString(S) : rtl::String();
}

struct TParserDeleter {
    void operator()(XML_Parser P) const { XML_ParserFree(P); }
};
using TParserHandle = std::unique_ptr<std::remove_pointer_t<XML_Parser>, TParserDeleter>;

// The shared kind of an expat error; expat's own text is kept as the detail of a plain syntax error.
rtl::String Reason(XML_Error Code) {
    using enum TParseErrorKind;
    switch (Code) {
    case XML_ERROR_NO_ELEMENTS:
        return ParseErrorReason(NoElement);
    case XML_ERROR_UNCLOSED_TOKEN:
    case XML_ERROR_PARTIAL_CHAR:
        return ParseErrorReason(Truncated);
    case XML_ERROR_TAG_MISMATCH:
        return ParseErrorReason(TagMismatch);
    case XML_ERROR_DUPLICATE_ATTRIBUTE:
        return ParseErrorReason(DuplicateAttribute);
    case XML_ERROR_JUNK_AFTER_DOC_ELEMENT:
        return ParseErrorReason(JunkAfterElement);
    case XML_ERROR_UNDEFINED_ENTITY:
        return ParseErrorReason(UndefinedEntity);
    case XML_ERROR_EXTERNAL_ENTITY_HANDLING:
        return ParseErrorReason(ExternalEntity);
    case XML_ERROR_AMPLIFICATION_LIMIT_BREACH:
    case XML_ERROR_RECURSIVE_ENTITY_REF: // an expansion without end
        return ParseErrorReason(EntityExpansion);
    case XML_ERROR_UNKNOWN_ENCODING:
    case XML_ERROR_INCORRECT_ENCODING:
        return ParseErrorReason(Encoding);
    case XML_ERROR_SYNTAX:
    case XML_ERROR_INVALID_TOKEN:
        return ParseErrorReason(Syntax);
    default:
        return ParseErrorReason(Syntax, Str(XML_ErrorString(Code)));
    }
}

class TExpatReader {
public:
    TExpatReader(std::string_view Source, IXMLBuilder& Builder, bool ForceUtf8)
        : FSource(Source), FBuilder(Builder),
          FParser(XML_ParserCreate(ForceUtf8 ? static_cast<const XML_Char*>("UTF-8") : nullptr)) {
        if (!FParser) {
            throw std::bad_alloc();
        }
        XML_Parser P = FParser.get();
        XML_SetUserData(P, this);
        XML_SetElementHandler(P, &OnStart, &OnEnd);
        XML_SetCharacterDataHandler(P, &OnText);
        XML_SetCdataSectionHandler(P, &OnStartCData, &OnEndCData);
        XML_SetCommentHandler(P, &OnComment);
        XML_SetProcessingInstructionHandler(P, &OnPI);
        XML_SetXmlDeclHandler(P, &OnXmlDecl);
        XML_SetDoctypeDeclHandler(P, &OnStartDoctype, &OnEndDoctype);
        // References to entities that are not loaded fail the parse instead of vanishing from the text.
        XML_SetExternalEntityRefHandler(P, &OnExternalEntity);
        XML_SetSkippedEntityHandler(P, &OnSkippedEntity);
        XML_SetParamEntityParsing(P, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    void Run(std::size_t ChunkSize) {
        XML_Parser P = FParser.get();
        if (ChunkSize == 0) {
            ChunkSize = 1 << 20;
        }
        std::size_t Pos = 0;
        bool Ok = true;
        while (Ok && Pos < FSource.size()) {
            const std::size_t N = std::min(ChunkSize, FSource.size() - Pos);
            Ok = XML_Parse(P, FSource.data() + Pos, static_cast<int>(N), XML_FALSE) == XML_STATUS_OK;
            Pos += N;
        }
        if (Ok) {
            Ok = XML_Parse(P, nullptr, 0, XML_TRUE) == XML_STATUS_OK;
        }
        if (FCaught) {
            std::rethrow_exception(FCaught);
        }
        if (!FFailed && !Ok) {
            const XML_Error Code = XML_GetErrorCode(P);
            if (Code == XML_ERROR_NO_ELEMENTS && !FDeclared.empty()) {
                // expat says "no element found" also when the text ends inside an open element.
                Fail(ParseErrorReason(TParseErrorKind::Truncated));
            } else if (Code == XML_ERROR_INVALID_TOKEN && MalformedBefore(XML_GetCurrentByteIndex(P))) {
                // Bytes that are no UTF-8 are a token expat does not know.
                Fail(ParseErrorReason(TParseErrorKind::Encoding));
            } else {
                Fail(Reason(Code));
            }
        }
        if (FFailed) {
            throw MakeParseError(FReason, FLine, SourceLine(FSource, FLine));
        }
    }

private:
    static TExpatReader& Self(void* Data) { return *static_cast<TExpatReader*>(Data); }

    bool MalformedBefore(XML_Index Index) const {
        const std::size_t Malformed = FirstMalformedUtf8(FSource);
        return Malformed != std::string_view::npos && static_cast<XML_Index>(Malformed) <= Index;
    }

    // Runs a handler body; whatever it raises is kept and stops the parser, never crossing expat.
    template <class F> void Guard(F&& Body) {
        if (FFailed || FCaught) {
            return;
        }
        try {
            Body();
        } catch (const rtl::Exception& E) {
            Fail(E.Message());
            XML_StopParser(FParser.get(), XML_FALSE);
        } catch (...) {
            FCaught = std::current_exception();
            XML_StopParser(FParser.get(), XML_FALSE);
        }
    }

    void Fail(rtl::String Why) {
        FailAt(std::move(Why), static_cast<int>(XML_GetCurrentLineNumber(FParser.get())));
    }

    void FailAt(rtl::String Why, int Line) {
        FFailed = true;
        FReason = std::move(Why);
        FLine = Line;
    }

    rtl::String Resolve(rtl::StringView Prefix, bool IsElement) const {
        if (Prefix == u"xml") {
            return XmlNamespace;
        }
        for (auto It = FScopes.rbegin(); It != FScopes.rend(); ++It) {
            if (It->first == Prefix) {
                return It->second;
            }
        }
        if (!Prefix.empty()) {
            throw rtl::Exception(ParseErrorReason(TParseErrorKind::UndeclaredPrefix, rtl::String(Prefix)));
        }
        (void)IsElement;
        return {};
    }

    static void OnStart(void* Data, const XML_Char* Name, const XML_Char** Atts) {
        auto& R = Self(Data);
        R.Guard([&] {
            const rtl::String QName = Str(Name);
            // Defaults of the attribute-list declarations are copied into every element that lacks the
            // attribute: they count as expansion too, or a short document could grow without end.
            const int Specified = XML_GetSpecifiedAttributeCount(R.FParser.get());
            for (const XML_Char** A = Atts + (Specified > 0 ? Specified : 0); *A; A += 2) {
                R.FDefaulted += std::char_traits<XML_Char>::length(A[1]);
                if (R.FDefaulted > MaxEntityExpansion) {
                    throw rtl::Exception(Reason(XML_ERROR_AMPLIFICATION_LIMIT_BREACH));
                }
            }
            std::vector<TXMLAttribute> Attributes;
            std::size_t Declared = 0;
            for (const XML_Char** A = Atts; *A; A += 2) {
                TXMLAttribute Attr{Str(A[0]), Str(A[1])};
                if (Attr.Name == u"xmlns" || Attr.Name.starts_with(u"xmlns:")) {
                    const rtl::String Prefix = Attr.Name.size() > 5 ? Attr.Name.substr(6) : rtl::String();
                    if (Attr.Name.size() > 5 &&
                        (Attr.Value.empty() || !IsQName(Prefix) || Prefix.find(u':') != rtl::String::npos ||
                         Prefix == u"xmlns")) {
                        throw rtl::Exception(
                            ParseErrorReason(TParseErrorKind::BadNamespaceDeclaration, Attr.Name));
                    }
                    R.FScopes.emplace_back(Prefix, Attr.Value);
                    ++Declared;
                }
                Attributes.push_back(std::move(Attr));
            }
            R.FDeclared.push_back(Declared);
            if (!IsQName(QName)) {
                throw rtl::Exception(ParseErrorReason(TParseErrorKind::BadName, QName));
            }
            for (const auto& A : Attributes) {
                if (!IsQName(A.Name)) {
                    throw rtl::Exception(ParseErrorReason(TParseErrorKind::BadName, A.Name));
                }
                const auto Prefix = PrefixOf(A.Name);
                if (!Prefix.empty() && Prefix != u"xmlns") {
                    R.Resolve(Prefix, false);
                }
            }
            const rtl::String Uri = R.Resolve(PrefixOf(QName), true);
            R.FBuilder.StartElement(QName, Uri, std::move(Attributes));
        });
    }

    static void OnEnd(void* Data, const XML_Char*) {
        auto& R = Self(Data);
        R.Guard([&] {
            R.FBuilder.EndElement();
            R.FScopes.resize(R.FScopes.size() - R.FDeclared.back());
            R.FDeclared.pop_back();
        });
    }

    static void OnText(void* Data, const XML_Char* S, int Len) {
        auto& R = Self(Data);
        R.Guard([&] {
            const rtl::String Text = rtl::Utf8ToString(std::string_view(S, static_cast<std::size_t>(Len)));
            if (R.FInCData) {
                R.FCData += Text;
            } else {
                R.FBuilder.Text(Text);
            }
        });
    }

    static void OnStartCData(void* Data) {
        auto& R = Self(Data);
        R.Guard([&] {
            R.FInCData = true;
            R.FCData.clear();
        });
    }

    static void OnEndCData(void* Data) {
        auto& R = Self(Data);
        R.Guard([&] {
            R.FInCData = false;
            R.FBuilder.CData(R.FCData);
        });
    }

    static void OnComment(void* Data, const XML_Char* S) {
        auto& R = Self(Data);
        R.Guard([&] { R.FBuilder.Comment(Str(S)); });
    }

    static void OnPI(void* Data, const XML_Char* Target, const XML_Char* S) {
        auto& R = Self(Data);
        R.Guard([&] { R.FBuilder.ProcessingInstruction(Str(Target), Str(S)); });
    }

    static void OnXmlDecl(void* Data, const XML_Char* Version, const XML_Char* Encoding, int Standalone) {
        auto& R = Self(Data);
        R.Guard([&] {
            rtl::String Items;
            const auto Add = [&](const char16_t* Name, const rtl::String& Value) {
                if (!Items.empty()) {
                    Items += u' ';
                }
                Items += Name;
                Items += u"=\"" + Value + u"\"";
            };
            if (Version) {
                Add(u"version", Str(Version));
            }
            if (Encoding) {
                Add(u"encoding", Str(Encoding));
            }
            if (Standalone >= 0) {
                Add(u"standalone", Standalone ? u"yes" : u"no");
            }
            R.FBuilder.ProcessingInstruction(u"xml", Items);
        });
    }

    static void OnStartDoctype(void* Data, const XML_Char* Name, const XML_Char* SysId, const XML_Char* PubId,
                               int HasInternalSubset) {
        auto& R = Self(Data);
        R.Guard([&] {
            R.FDocTypeName = Str(Name);
            R.FSystemId = Str(SysId);
            R.FPublicId = Str(PubId);
            R.FHasSubset = HasInternalSubset != 0;
            R.FDocTypeStart = static_cast<std::size_t>(XML_GetCurrentByteIndex(R.FParser.get()));
            // Expat expands nested references by recursion; the bounds are checked on the text before it
            // reads a single declaration of the subset.
            if (const auto Overrun = FindEntityOverrun(R.FSource, R.FDocTypeStart)) {
                R.FailAt(Reason(Overrun->Recursive ? XML_ERROR_RECURSIVE_ENTITY_REF
                                                   : XML_ERROR_AMPLIFICATION_LIMIT_BREACH),
                         LineAt(R.FSource, Overrun->Offset));
                XML_StopParser(R.FParser.get(), XML_FALSE);
            }
        });
    }

    static void OnEndDoctype(void* Data) {
        auto& R = Self(Data);
        R.Guard([&] {
            rtl::String Subset;
            if (R.FHasSubset) {
                Subset = rtl::Utf8ToString(R.InternalSubset());
            }
            R.FBuilder.DocumentType(R.FDocTypeName, R.FPublicId, R.FSystemId, Subset);
        });
    }

    // The text between the "[" after the external id and the "]" that closes the subset, as written.
    std::string_view InternalSubset() const {
        const auto End = static_cast<std::size_t>(XML_GetCurrentByteIndex(FParser.get()));
        if (FDocTypeStart >= FSource.size() || End > FSource.size() || End <= FDocTypeStart) {
            return {};
        }
        const std::string_view Decl = FSource.substr(FDocTypeStart, End - FDocTypeStart);
        char Quote = 0;
        std::size_t Open = std::string_view::npos;
        for (std::size_t I = 0; I < Decl.size(); ++I) {
            if (Quote) {
                Quote = Decl[I] == Quote ? 0 : Quote;
            } else if (Decl[I] == '"' || Decl[I] == '\'') {
                Quote = Decl[I];
            } else if (Decl[I] == '[') {
                Open = I;
                break;
            }
        }
        const auto Close = Decl.rfind(']');
        if (Open == std::string_view::npos || Close == std::string_view::npos || Close <= Open) {
            return {};
        }
        return Decl.substr(Open + 1, Close - Open - 1);
    }

    static int OnExternalEntity(XML_Parser, const XML_Char*, const XML_Char*, const XML_Char*,
                                const XML_Char*) {
        return XML_STATUS_ERROR; // nothing is ever loaded from outside the document
    }

    static void OnSkippedEntity(void* Data, const XML_Char* Name, int) {
        auto& R = Self(Data);
        R.Guard([&] { throw rtl::Exception(ParseErrorReason(TParseErrorKind::UndefinedEntity, Str(Name))); });
    }

    std::string_view FSource;
    IXMLBuilder& FBuilder;
    TParserHandle FParser;
    std::vector<std::pair<rtl::String, rtl::String>> FScopes; // prefix ("" for the default) and URI
    std::vector<std::size_t> FDeclared;                       // declarations per open element
    bool FInCData = false;
    rtl::String FCData;
    rtl::String FDocTypeName, FSystemId, FPublicId;
    bool FHasSubset = false;
    std::size_t FDocTypeStart = 0;
    std::size_t FDefaulted = 0; // bytes of defaulted attribute values so far
    bool FFailed = false;
    rtl::String FReason;
    int FLine = 0;
    std::exception_ptr FCaught;
};

} // namespace

void ParseXML(std::string_view Bytes, IXMLBuilder& Builder, std::size_t ChunkSize) {
    bool Utf16 = false;
    const std::string Source = SourceAsUtf8(Bytes, Utf16);
    // With a byte-order mark the mark decides the encoding, whatever the declaration says.
    const bool HadBom = Utf16 || Source.size() != Bytes.size();
    TExpatReader Reader(Source, Builder, HadBom);
    Reader.Run(ChunkSize);
}

} // namespace xml
