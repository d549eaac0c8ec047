// The XmlLite backend of ParseXML. XmlLite is part of Windows, but MinGW-w64 has no import library for it,
// so xmllite.dll is loaded from the system folder on first use. The document, as UTF-8 checked here, reaches
// the reader through a stream of ours that hands out at most ChunkSize bytes per read; the reader's nodes are
// passed on to the builder.

#include "rtl/Translation.h"
#include "rtl/win32/SystemLibrary.h"
#include "rtl/win32/WideString.h"
#include "xml/XMLParser.h"
#include "xml/xmllite/XmlLiteErrors.h"

#include <windows.h>

#include <objidl.h>
#include <xmllite.h>

#include <algorithm>
#include <utility>

namespace xml {

namespace {

// Holds one COM reference.
template <class T> class TComRef {
public:
    TComRef() = default;
    // Takes over a reference that the caller holds.
    explicit TComRef(T* Adopted) : FPtr(Adopted) {}
    ~TComRef() {
        if (FPtr)
            FPtr->Release();
    }
    TComRef(const TComRef&) = delete;
    TComRef& operator=(const TComRef&) = delete;
    T* Get() const { return FPtr; }
    T* operator->() const { return FPtr; }
    T** Out() { return &FPtr; }

private:
    T* FPtr = nullptr;
};

using TCreateXmlReader = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
using TCreateXmlReaderInput = HRESULT(WINAPI*)(IUnknown*, IMalloc*, LPCWSTR, BOOL, LPCWSTR, IUnknown**);

// xmllite.dll, loaded once for the process and freed at its end.
class TXmlLiteLibrary {
public:
    TXmlLiteLibrary() : FModule(rtl::LoadSystemLibrary(L"xmllite.dll")) {
        if (FModule) {
            CreateReader = reinterpret_cast<TCreateXmlReader>(
                reinterpret_cast<void*>(::GetProcAddress(FModule, "CreateXmlReader")));
            CreateInput = reinterpret_cast<TCreateXmlReaderInput>(
                reinterpret_cast<void*>(::GetProcAddress(FModule, "CreateXmlReaderInputWithEncodingName")));
        }
    }
    ~TXmlLiteLibrary() {
        if (FModule)
            ::FreeLibrary(FModule);
    }
    TXmlLiteLibrary(const TXmlLiteLibrary&) = delete;
    TXmlLiteLibrary& operator=(const TXmlLiteLibrary&) = delete;

    TCreateXmlReader CreateReader = nullptr;
    TCreateXmlReaderInput CreateInput = nullptr;

private:
    HMODULE FModule;
};

const TXmlLiteLibrary& XmlLite() {
    static const TXmlLiteLibrary Library;
    return Library;
}

// The document bytes as a sequential stream, at most Chunk bytes per read. Made on the heap with one
// reference, which its creator holds; the last release frees it. Bytes must outlive the reader.
class TChunkStream final : public ISequentialStream {
public:
    TChunkStream(std::string_view Bytes, std::size_t Chunk) : FBytes(Bytes), FChunk(Chunk) {}
    virtual ~TChunkStream() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override {
        if (Object == nullptr)
            return E_POINTER;
        if (IsEqualIID(Iid, __uuidof(IUnknown)) || IsEqualIID(Iid, __uuidof(ISequentialStream))) {
            *Object = static_cast<ISequentialStream*>(this);
            AddRef();
            return S_OK;
        }
        *Object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++FRefs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG Left = --FRefs;
        if (Left == 0)
            delete this;
        return Left;
    }

    HRESULT STDMETHODCALLTYPE Read(void* Buffer, ULONG Size, ULONG* Done) override {
        const std::size_t N = std::min({static_cast<std::size_t>(Size), FChunk, FBytes.size()});
        std::copy_n(FBytes.data(), N, static_cast<char*>(Buffer));
        FBytes.remove_prefix(N);
        if (Done)
            *Done = static_cast<ULONG>(N);
        return N > 0 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Write(const void*, ULONG, ULONG*) override { return STG_E_ACCESSDENIED; }

private:
    std::string_view FBytes;
    std::size_t FChunk;
    ULONG FRefs = 1;
};

class TXmlLiteReader {
public:
    TXmlLiteReader(std::string_view Source, IXMLBuilder& Builder) : FSource(Source), FBuilder(Builder) {}

    void Run(std::size_t ChunkSize) {
        const TXmlLiteLibrary& Library = XmlLite();
        if (!Library.CreateReader || !Library.CreateInput)
            throw MakeParseError(rtl::Tr("XmlLite を読み込めません"), 0, {});
        if (const std::size_t Bad = FirstMalformedUtf8(FSource); Bad != std::string_view::npos) {
            const int Line = 1 + static_cast<int>(std::count(FSource.begin(), FSource.begin() + Bad, '\n'));
            throw MakeParseError(ParseErrorReason(TParseErrorKind::Encoding), Line,
                                 SourceLine(FSource, Line));
        }
        const TComRef<ISequentialStream> Stream(
            new TChunkStream(FSource, ChunkSize == 0 ? FSource.size() : ChunkSize));
        // The text is UTF-8 by now, whatever the declaration says: a byte-order mark, if any, was read
        // before.
        TComRef<IUnknown> Input;
        Check(Library.CreateInput(Stream.Get(), nullptr, L"utf-8", FALSE, nullptr, Input.Out()));
        Check(Library.CreateReader(__uuidof(IXmlReader), reinterpret_cast<void**>(FReader.Out()), nullptr));
        // The document type is read, so its internal entities expand, but nothing is fetched from outside
        // and expansion stays bounded. The builder limits the nesting itself; the reader's own limit sits
        // just beyond it.
        Check(FReader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Parse));
        Check(FReader->SetProperty(XmlReaderProperty_XmlResolver, 0));
        // Wine's reader lacks this property (and expands no entities that a document declares).
        if (const HRESULT Bounded =
                FReader->SetProperty(XmlReaderProperty_MaxEntityExpansion, MaxEntityExpansion);
            Bounded != E_NOTIMPL)
            Check(Bounded);
        Check(FReader->SetProperty(XmlReaderProperty_MaxElementDepth, MaxElementDepth + 1));
        Check(FReader->SetInput(Input.Get()));

        XmlNodeType Type = XmlNodeType_None;
        HRESULT Status;
        while ((Status = FReader->Read(&Type)) == S_OK) {
            try {
                Node(Type);
            } catch (const rtl::Exception& E) {
                Fail(E.Message());
            }
        }
        Check(Status);
        // The document element is what the DOM hangs on; a reader that lets a document without one pass
        // (Wine's does, for blanks alone) must not hand the builder an empty document.
        if (!FSawElement)
            Fail(ParseErrorReason(TParseErrorKind::NoElement));
    }

private:
    static constexpr LONG_PTR MaxEntityExpansion = 100000;

    void Check(HRESULT Status) {
        if (FAILED(Status))
            Fail(XmlLiteReason(Status, Place()));
    }

    TXmlLitePlace Place() const {
        if (FSawElement)
            return FDepth > 0 ? TXmlLitePlace::DocumentElement : TXmlLitePlace::AfterDocumentElement;
        const auto Last = FSource.find_last_not_of(" \t\r\n");
        return Last == std::string_view::npos || FSource[Last] == '>' ? TXmlLitePlace::Prolog
                                                                      : TXmlLitePlace::PrologCutShort;
    }

    [[noreturn]] void Fail(const rtl::String& Why) {
        UINT Line = 0;
        if (FReader.Get())
            FReader->GetLineNumber(&Line);
        // Before the reader has taken in anything it counts line 0; lines are counted from 1.
        const int AtLine = std::max(1, static_cast<int>(Line));
        throw MakeParseError(Why, AtLine, SourceLine(FSource, AtLine));
    }

    rtl::String Value() {
        const WCHAR* Text = nullptr;
        UINT Length = 0;
        Check(FReader->GetValue(&Text, &Length));
        return rtl::FromWide(std::wstring_view(Text, Length));
    }

    rtl::String QualifiedName() {
        const WCHAR* Text = nullptr;
        UINT Length = 0;
        Check(FReader->GetQualifiedName(&Text, &Length));
        return rtl::FromWide(std::wstring_view(Text, Length));
    }

    rtl::String LocalName() {
        const WCHAR* Text = nullptr;
        UINT Length = 0;
        Check(FReader->GetLocalName(&Text, &Length));
        return rtl::FromWide(std::wstring_view(Text, Length));
    }

    rtl::String NamespaceUri() {
        const WCHAR* Text = nullptr;
        UINT Length = 0;
        Check(FReader->GetNamespaceUri(&Text, &Length));
        return rtl::FromWide(std::wstring_view(Text, Length));
    }

    // The value of the attribute Name of the current node, if it has one.
    bool Attribute(const wchar_t* Name, rtl::String& Out) {
        if (FReader->MoveToAttributeByName(Name, nullptr) != S_OK)
            return false;
        Out = Value();
        FReader->MoveToElement();
        return true;
    }

    void Node(XmlNodeType Type) {
        switch (Type) {
        case XmlNodeType_XmlDeclaration:
            Declaration();
            break;
        case XmlNodeType_Element:
            Element();
            break;
        case XmlNodeType_EndElement:
            --FDepth;
            FBuilder.EndElement();
            break;
        case XmlNodeType_Text:
            FBuilder.Text(Value());
            break;
        case XmlNodeType_Whitespace:
            // Blanks between the items of the prolog and after the document element are no content.
            if (FDepth > 0)
                FBuilder.Text(Value());
            break;
        case XmlNodeType_CDATA:
            FBuilder.CData(Value());
            break;
        case XmlNodeType_Comment:
            FBuilder.Comment(Value());
            break;
        case XmlNodeType_ProcessingInstruction:
            FBuilder.ProcessingInstruction(LocalName(), Value());
            break;
        case XmlNodeType_DocumentType: {
            rtl::String PublicId, SystemId;
            Attribute(L"PUBLIC", PublicId);
            Attribute(L"SYSTEM", SystemId);
            FBuilder.DocumentType(LocalName(), PublicId, SystemId, Value());
            break;
        }
        default:
            break;
        }
    }

    void Declaration() {
        rtl::String Items;
        for (const wchar_t* Name : {L"version", L"encoding", L"standalone"}) {
            rtl::String Item;
            if (!Attribute(Name, Item))
                continue;
            if (!Items.empty())
                Items += u' ';
            Items += rtl::FromWide(Name) + u"=\"" + Item + u"\"";
        }
        FBuilder.ProcessingInstruction(u"xml", Items);
    }

    void Element() {
        // Read before the attributes are visited: it belongs to the element node.
        const bool Empty = FReader->IsEmptyElement() != FALSE;
        const rtl::String QName = QualifiedName();
        const rtl::String Uri = NamespaceUri();
        std::vector<TXMLAttribute> Attributes;
        for (HRESULT More = FReader->MoveToFirstAttribute(); More == S_OK;
             More = FReader->MoveToNextAttribute())
            Attributes.push_back({QualifiedName(), Value()});
        FReader->MoveToElement();
        ++FDepth;
        FSawElement = true;
        FBuilder.StartElement(QName, Uri, std::move(Attributes));
        // An empty element has no end node of its own.
        if (Empty) {
            --FDepth;
            FBuilder.EndElement();
        }
    }

    std::string_view FSource;
    IXMLBuilder& FBuilder;
    TComRef<IXmlReader> FReader;
    int FDepth = 0;
    bool FSawElement = false;
};

} // namespace

void ParseXML(std::string_view Bytes, IXMLBuilder& Builder, std::size_t ChunkSize) {
    bool Utf16 = false;
    const std::string Source = SourceAsUtf8(Bytes, Utf16);
    TXmlLiteReader Reader(Source, Builder);
    Reader.Run(ChunkSize);
}

} // namespace xml
