// The DOM: one node class for every kind, child lists with a name index, the document and its builder.

#include "xml/XMLDocument.h"

#include "rtl/Exceptions.h"
#include "rtl/Translation.h"
#include "xml/XMLDeclaration.h"
#include "xml/XMLNames.h"
#include "xml/XMLParser.h"
#include "xml/XMLWriter.h"

#include <algorithm>
#include <utility>

namespace xml {

namespace {

class TXMLNode;
class TXMLDocument;
using TNodeRef = std::shared_ptr<TXMLNode>;

[[noreturn]] void NotFound(const rtl::String& Name) {
    throw rtl::EXMLDocError(rtl::TrFormat("ノード \"%1$s\" が見つかりません", {Name}));
}

// The detail of a document nested deeper than the parser takes.
rtl::String MaxDepthDetail() {
    // TRANSLATORS: the greatest depth of nested elements (%1$s) that a document may have.
    return rtl::TrFormat("最大 %1$s", {rtl::IntToStr(MaxElementDepth)});
}

[[noreturn]] void BadIndex(int Index) {
    throw rtl::EListError(
        rtl::TrFormat("リストのインデックスが範囲を超えています (%1$s)", {rtl::IntToStr(Index)}));
}

class TNullBuilder final : public IXMLBuilder {
public:
    void StartElement(const rtl::String&, const rtl::String&, std::vector<TXMLAttribute>) override {}
    void EndElement() override {}
    void Text(rtl::StringView) override {}
    void CData(const rtl::String&) override {}
    void Comment(const rtl::String&) override {}
    void ProcessingInstruction(const rtl::String&, const rtl::String&) override {}
    void DocumentType(const rtl::String&, const rtl::String&, const rtl::String&,
                      const rtl::String&) override {}
};

// A qualified name that this platform's parser reads back. Parsers differ on the letters outside ASCII
// (editions of XML disagree there), so names with such letters are put to the parser itself.
bool IsLoadableName(const rtl::String& QName) {
    if (!IsQName(QName)) {
        return false;
    }
    if (std::all_of(QName.begin(), QName.end(), [](char16_t C) { return C < 0x80; })) {
        return true;
    }
    const auto Parses = [](rtl::StringView Part) {
        TNullBuilder Null;
        try {
            ParseXML("<" + rtl::StringToUtf8(Part) + "/>", Null);
            return true;
        } catch (const rtl::EDOMParseError&) {
            return false;
        }
    };
    const rtl::StringView Prefix = PrefixOf(QName);
    return (Prefix.empty() || Parses(Prefix)) && Parses(LocalNameOf(QName));
}

class TXMLNodeList final : public IXMLNodeList {
public:
    explicit TXMLNodeList(TXMLNode* Owner) : FOwner(Owner) {}

    int Count() const override { return static_cast<int>(FItems.size()); }
    IXMLNodePtr Get(int Index) const override;
    IXMLNodePtr FindNode(const rtl::String& Name) const override;
    IXMLNodePtr NodeByName(const rtl::String& Name) const override;
    int IndexOf(const IXMLNode* Node) const override;
    void Delete(int Index) override;
    int Delete(const rtl::String& Name) override;

    // Inserts without formatting and without marking the document (Index -1 appends); returns the index.
    int Insert(int Index, TNodeRef Node);
    // Removes without marking the document.
    void Remove(std::size_t Index);
    TXMLNode* Find(const rtl::String& Name) const;

    std::vector<TNodeRef> FItems;

private:
    // Lists of short children are scanned; longer ones get an index of their elements by local name, so N
    // lookups stay near O(N). Each name has one slot of an open-addressing table (linear probing, removal by
    // shifting back, no allocation per entry) naming the first and last element of that name; the others
    // follow through FNextSameName in document order. Appending and removing keep the index; an insertion
    // elsewhere drops it, to be built again when needed.
    static constexpr std::size_t IndexThreshold = 16;
    class TNameIndex {
    public:
        explicit TNameIndex(std::size_t Expected) { Resize(Expected); }
        // The slot of Local, or none.
        struct TSlot {
            std::size_t Hash = 0;
            TXMLNode* First = nullptr; // none: the slot is free
            TXMLNode* Last = nullptr;
        };
        TSlot* Find(rtl::StringView Local);
        void Append(TXMLNode& Node);
        void Remove(TXMLNode& Node);

    private:
        std::size_t Probe(rtl::StringView Local, std::size_t Hash) const;
        void Resize(std::size_t Count);

        std::vector<TSlot> FSlots;
        std::size_t FCount = 0;
    };

    bool Matches(const TXMLNode& Child, const rtl::String& Name, const rtl::String& ParentUri) const;

    TXMLNode* FOwner; // none for the shared empty list of leaves, which is never changed
    mutable std::unique_ptr<TNameIndex> FIndex;
};

// The child list of every text, CDATA, comment, processing instruction and document type node.
TXMLNodeList EmptyList(nullptr);
const rtl::String EmptyString;

class TXMLNode final : public IXMLNode, public std::enable_shared_from_this<TXMLNode> {
public:
    TXMLNode(TNodeType Type, rtl::String Name, rtl::String Value = {})
        : FType(Type), FName(std::move(Name)), FData(std::move(Value)) {
        if (Type == TNodeType::ntElement || Type == TNodeType::ntDocument) {
            FChildren = std::make_unique<TXMLNodeList>(this);
        }
    }
    ~TXMLNode() override;

    TNodeType NodeType() const override { return FType; }
    rtl::String NodeName() const override;
    rtl::String LocalName() const override {
        return FType == TNodeType::ntElement ? rtl::String(LocalNameOf(FName)) : NodeName();
    }
    rtl::String Prefix() const override {
        return FType == TNodeType::ntElement ? rtl::String(PrefixOf(FName)) : rtl::String();
    }
    rtl::String NamespaceURI() const override { return IsContainer() ? FData : rtl::String(); }
    rtl::String NodeValue() const override { return IsContainer() ? rtl::String() : FData; }
    void SetNodeValue(const rtl::String& Value) override;
    rtl::String PublicId() const override { return FDocType ? FDocType->PublicId : rtl::String(); }
    rtl::String SystemId() const override { return FDocType ? FDocType->SystemId : rtl::String(); }
    rtl::String Text() const override;
    void SetText(const rtl::String& Value) override;
    const std::vector<TXMLAttribute>& Attributes() const override { return FAttributes; }
    bool HasAttribute(const rtl::String& Name) const override { return FindAttribute(Name) != nullptr; }
    rtl::String GetAttribute(const rtl::String& Name) const override {
        const auto* A = FindAttribute(Name);
        return A ? A->Value : rtl::String();
    }
    void SetAttribute(const rtl::String& Name, const rtl::String& Value) override;
    void SetAttribute(const rtl::String& Name, std::int32_t Value) override {
        SetAttribute(Name, rtl::IntToStr(Value));
    }
    void RemoveAttribute(const rtl::String& Name) override;
    IXMLNodeList& ChildNodes() override { return Children(); }
    const IXMLNodeList& ChildNodes() const override { return Children(); }
    bool HasChildNodes() const override { return FChildren && !FChildren->FItems.empty(); }
    IXMLNodePtr AddChild(const rtl::String& TagName, int Index) override;
    IXMLNodePtr ParentNode() const override { return FParent ? FParent->shared_from_this() : nullptr; }

    // Number of ancestors, the document node included.
    int Level() const {
        int N = 0;
        for (const TXMLNode* P = FParent; P; P = P->FParent) {
            ++N;
        }
        return N;
    }
    // The document this node belongs to, or none for a detached node.
    TXMLDocument* OwnerDocument() const {
        const TXMLNode* Top = this;
        while (Top->FParent) {
            Top = Top->FParent;
        }
        return Top->FDocument;
    }
    void MarkModified() const;
    // Own namespace URI, else the nearest ancestor's.
    const rtl::String& EffectiveNamespace() const {
        for (const TXMLNode* N = this; N; N = N->FParent) {
            if (N->FType == TNodeType::ntElement && !N->FData.empty()) {
                return N->FData;
            }
        }
        return EmptyString;
    }
    // The URI bound to Prefix ("" for the default namespace) by declarations on this element or above.
    bool LookupNamespace(rtl::StringView Prefix, rtl::String& Uri) const;
    const TXMLAttribute* FindAttribute(const rtl::String& Name) const {
        for (const auto& A : FAttributes) {
            if (A.Name == Name) {
                return &A;
            }
        }
        return nullptr;
    }
    bool IsTextLike() const { return FType == TNodeType::ntText || FType == TNodeType::ntCData; }
    bool IsContainer() const { return FType == TNodeType::ntElement || FType == TNodeType::ntDocument; }
    TXMLNodeList& Children() const { return FChildren ? *FChildren : EmptyList; }

    TNodeType FType;
    rtl::String FName; // qualified name, PI target or doctype name
    // Elements: the namespace URI; the document: nothing; other kinds: their data.
    rtl::String FData;
    struct TDocTypeIds {
        rtl::String PublicId, SystemId;
    };
    std::unique_ptr<TDocTypeIds> FDocType; // document type nodes only
    std::vector<TXMLAttribute> FAttributes;
    // Elements and the document only; other kinds share one empty list.
    std::unique_ptr<TXMLNodeList> FChildren;
    TXMLNode* FParent = nullptr;       // cleared when the parent lets go of this node
    TXMLNode* FNextSameName = nullptr; // see TXMLNodeList's index
    TXMLDocument* FDocument = nullptr; // set on the document node only
};

class TXMLDocument final : public IXMLDocument {
public:
    explicit TXMLDocument(std::shared_ptr<IFileSystem> FileSystem)
        : FFileSystem(FileSystem ? std::move(FileSystem) : NewFileSystem()) {}
    ~TXMLDocument() override { SetActive(false); }

    bool Active() const override { return FDocNode != nullptr; }
    void SetActive(bool Value) override;
    const rtl::String& FileName() const override { return FFileName; }
    void SetFileName(const rtl::String& Value) override { FFileName = Value; }
    const rtl::String& NodeIndentStr() const override { return FNodeIndentStr; }
    void SetNodeIndentStr(const rtl::String& Value) override { FNodeIndentStr = Value; }
    TXMLDocOptions Options() const override { return FOptions; }
    void SetOptions(TXMLDocOptions Value) override { FOptions = Value; }
    rtl::String Encoding() const override { return Declaration().Encoding; }
    void SetEncoding(const rtl::String& Value) override {
        auto D = Declaration();
        D.Encoding = Value;
        SetDeclaration(D);
    }
    rtl::String Version() const override { return Declaration().Version; }
    void SetVersion(const rtl::String& Value) override {
        auto D = Declaration();
        D.Version = Value;
        SetDeclaration(D);
    }
    IXMLNodePtr Node() const override { return DocNode(); }
    IXMLNodeList& ChildNodes() override { return DocNode()->Children(); }
    IXMLNodePtr DocumentElement() const override;
    IXMLNodePtr AddChild(const rtl::String& TagName) override;
    void LoadFromFile(const rtl::String& FileName) override {
        LoadFromBytes(FFileSystem->ReadFile(FileName), 0);
    }
    void LoadFromBytes(std::string_view Bytes, std::size_t ChunkSize) override;
    void SaveToFile(const rtl::String& FileName) override {
        FFileSystem->SaveFile(FileName, SaveToBytes());
        FModified = false;
    }
    std::string SaveToBytes() const override { return WriteXML(*DocNode()); }
    bool Modified() const override { return FModified; }
    void SetModified(bool Value) override { FModified = Value; }

private:
    const TNodeRef& DocNode() const {
        if (!FDocNode) {
            throw rtl::EXMLDocError(rtl::Tr("XML ドキュメントがアクティブではありません"));
        }
        return FDocNode;
    }
    TXMLNode* DeclarationNode() const {
        const auto& Items = DocNode()->Children().FItems;
        if (!Items.empty() && Items[0]->FType == TNodeType::ntProcessingInstr && Items[0]->FName == u"xml") {
            return Items[0].get();
        }
        return nullptr;
    }
    TXMLDeclaration Declaration() const {
        const TXMLNode* Decl = DeclarationNode();
        return Decl ? TXMLDeclaration::Parse(Decl->FData) : TXMLDeclaration();
    }
    void SetDeclaration(TXMLDeclaration D) {
        if (D.Version.empty()) {
            D.Version = u"1.0";
        }
        if (TXMLNode* Decl = DeclarationNode()) {
            Decl->SetNodeValue(D.Format());
        } else {
            DocNode()->Children().Insert(
                0, std::make_shared<TXMLNode>(TNodeType::ntProcessingInstr, u"xml", D.Format()));
            FModified = true;
        }
    }

    std::shared_ptr<IFileSystem> FFileSystem;
    TNodeRef FDocNode;
    rtl::String FFileName;
    rtl::String FNodeIndentStr = u"  ";
    TXMLDocOptions FOptions = 0;
    bool FModified = false;

    friend class TXMLNode;
};

// Builds a DOM from parser events below a fresh document node.
class TDOMBuilder final : public IXMLBuilder {
public:
    explicit TDOMBuilder(TXMLNode& DocNode) : FCurrent(&DocNode) {}

    void StartElement(const rtl::String& QName, const rtl::String& NamespaceURI,
                      std::vector<TXMLAttribute> Attributes) override {
        FlushText();
        if (++FDepth > MaxElementDepth) {
            throw rtl::Exception(ParseErrorReason(TParseErrorKind::TooDeep, MaxDepthDetail()));
        }
        auto E = std::make_shared<TXMLNode>(TNodeType::ntElement, QName);
        E->FData = NamespaceURI;
        E->FAttributes = std::move(Attributes);
        TXMLNode* Raw = E.get();
        FCurrent->Children().Insert(-1, std::move(E));
        FCurrent = Raw;
    }
    void EndElement() override {
        FlushText();
        --FDepth;
        FCurrent = FCurrent->FParent;
    }
    void Text(rtl::StringView Data) override { FText += Data; }
    void CData(const rtl::String& Data) override { Append(TNodeType::ntCData, u"#cdata-section", Data); }
    void Comment(const rtl::String& Data) override { Append(TNodeType::ntComment, u"#comment", Data); }
    void ProcessingInstruction(const rtl::String& Target, const rtl::String& Data) override {
        Append(TNodeType::ntProcessingInstr, Target, Data);
    }
    void DocumentType(const rtl::String& Name, const rtl::String& PublicId, const rtl::String& SystemId,
                      const rtl::String& InternalSubset) override {
        TXMLNode* D = Append(TNodeType::ntDocType, Name, InternalSubset);
        D->FDocType = std::make_unique<TXMLNode::TDocTypeIds>(TXMLNode::TDocTypeIds{PublicId, SystemId});
    }
    void Finish() { FlushText(); }

private:
    TXMLNode* Append(TNodeType Type, const rtl::String& Name, const rtl::String& Value) {
        FlushText();
        auto N = std::make_shared<TXMLNode>(Type, Name, Value);
        TXMLNode* Raw = N.get();
        FCurrent->Children().Insert(-1, std::move(N));
        return Raw;
    }
    // Text made only of white space is not kept.
    void FlushText() {
        if (FText.empty()) {
            return;
        }
        if (FText.find_first_not_of(u" \t\r\n") != rtl::String::npos) {
            AppendText(std::move(FText));
        }
        FText.clear();
    }
    void AppendText(rtl::String Text) {
        FCurrent->Children().Insert(-1,
                                    std::make_shared<TXMLNode>(TNodeType::ntText, u"#text", std::move(Text)));
    }

    TXMLNode* FCurrent;
    rtl::String FText;
    int FDepth = 0;
};

// --- TXMLNodeList ---

IXMLNodePtr TXMLNodeList::Get(int Index) const {
    if (Index < 0 || Index >= Count()) {
        BadIndex(Index);
    }
    return FItems[static_cast<std::size_t>(Index)];
}

bool TXMLNodeList::Matches(const TXMLNode& Child, const rtl::String& Name,
                           const rtl::String& ParentUri) const {
    if (Child.FType != TNodeType::ntElement) {
        return false; // settings address elements only
    }
    if (Child.FName != Name && LocalNameOf(Child.FName) != rtl::StringView(Name)) {
        return false;
    }
    return ParentUri.empty() || Child.FData.empty() || rtl::SameTextAscii(Child.FData, ParentUri);
}

TXMLNode* TXMLNodeList::Find(const rtl::String& Name) const {
    if (FItems.empty()) {
        return nullptr;
    }
    const rtl::String& ParentUri = FOwner->EffectiveNamespace();
    if (FItems.size() < IndexThreshold && !FIndex) {
        for (const auto& C : FItems) {
            if (Matches(*C, Name, ParentUri)) {
                return C.get();
            }
        }
        return nullptr;
    }
    if (!FIndex) {
        FIndex = std::make_unique<TNameIndex>(FItems.size());
        for (const auto& C : FItems) {
            if (C->FType == TNodeType::ntElement) {
                FIndex->Append(*C);
            }
        }
    }
    const auto* Slot = FIndex->Find(LocalNameOf(Name));
    for (TXMLNode* C = Slot ? Slot->First : nullptr; C; C = C->FNextSameName) {
        if (Matches(*C, Name, ParentUri)) {
            return C;
        }
    }
    return nullptr;
}

IXMLNodePtr TXMLNodeList::FindNode(const rtl::String& Name) const {
    TXMLNode* N = Find(Name);
    return N ? N->shared_from_this() : nullptr;
}

IXMLNodePtr TXMLNodeList::NodeByName(const rtl::String& Name) const {
    TXMLNode* N = Find(Name);
    if (!N) {
        NotFound(Name);
    }
    return N->shared_from_this();
}

int TXMLNodeList::IndexOf(const IXMLNode* Node) const {
    for (std::size_t I = 0; I < FItems.size(); ++I) {
        if (FItems[I].get() == Node) {
            return static_cast<int>(I);
        }
    }
    return -1;
}

void TXMLNodeList::Delete(int Index) {
    if (Index < 0 || Index >= Count()) {
        BadIndex(Index);
    }
    Remove(static_cast<std::size_t>(Index));
    FOwner->MarkModified();
}

int TXMLNodeList::Delete(const rtl::String& Name) {
    TXMLNode* N = Find(Name);
    if (!N) {
        return -1;
    }
    const int Index = IndexOf(N);
    Delete(Index);
    return Index;
}

int TXMLNodeList::Insert(int Index, TNodeRef Node) {
    if (!FOwner) {
        throw rtl::EXMLDocError(rtl::TrFormat("ノード \"%1$s\" はここに追加できません", {Node->NodeName()}));
    }
    const std::size_t Pos = Index < 0 ? FItems.size() : static_cast<std::size_t>(Index);
    Node->FParent = FOwner;
    FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(Pos), std::move(Node));
    if (FIndex && FItems[Pos]->FType == TNodeType::ntElement) {
        if (Pos + 1 == FItems.size()) {
            FIndex->Append(*FItems[Pos]);
        } else {
            FIndex.reset();
        }
    }
    return static_cast<int>(Pos);
}

std::size_t TXMLNodeList::TNameIndex::Probe(rtl::StringView Local, std::size_t Hash) const {
    const std::size_t Mask = FSlots.size() - 1;
    std::size_t I = Hash & Mask;
    while (FSlots[I].First && !(FSlots[I].Hash == Hash && LocalNameOf(FSlots[I].First->FName) == Local)) {
        I = (I + 1) & Mask;
    }
    return I;
}

void TXMLNodeList::TNameIndex::Resize(std::size_t Count) {
    std::size_t Size = 16;
    while (Size < Count * 2) {
        Size *= 2;
    }
    std::vector<TSlot> Old = std::exchange(FSlots, std::vector<TSlot>(Size));
    for (const TSlot& S : Old) {
        if (S.First) {
            FSlots[Probe(LocalNameOf(S.First->FName), S.Hash)] = S;
        }
    }
}

TXMLNodeList::TNameIndex::TSlot* TXMLNodeList::TNameIndex::Find(rtl::StringView Local) {
    TSlot& S = FSlots[Probe(Local, std::hash<rtl::StringView>{}(Local))];
    return S.First ? &S : nullptr;
}

void TXMLNodeList::TNameIndex::Append(TXMLNode& Node) {
    Node.FNextSameName = nullptr;
    const rtl::StringView Local = LocalNameOf(Node.FName);
    const std::size_t Hash = std::hash<rtl::StringView>{}(Local);
    std::size_t I = Probe(Local, Hash);
    if (FSlots[I].First) {
        FSlots[I].Last->FNextSameName = &Node;
        FSlots[I].Last = &Node;
        return;
    }
    if ((FCount + 1) * 2 > FSlots.size()) {
        Resize(FCount + 1);
        I = Probe(Local, Hash);
    }
    FSlots[I] = {Hash, &Node, &Node};
    ++FCount;
}

void TXMLNodeList::TNameIndex::Remove(TXMLNode& Node) {
    TSlot* Slot = Find(LocalNameOf(Node.FName));
    if (!Slot) {
        return;
    }
    if (Slot->First != &Node) {
        TXMLNode* Before = Slot->First;
        while (Before && Before->FNextSameName != &Node) {
            Before = Before->FNextSameName;
        }
        if (Before) {
            Before->FNextSameName = Node.FNextSameName;
            if (Slot->Last == &Node) {
                Slot->Last = Before;
            }
        }
    } else if (Node.FNextSameName) {
        Slot->First = Node.FNextSameName;
    } else {
        // Free the slot, then move back every later entry of the run that the gap would cut off from its
        // home slot.
        const std::size_t Mask = FSlots.size() - 1;
        std::size_t Gap = static_cast<std::size_t>(Slot - FSlots.data());
        FSlots[Gap] = {};
        for (std::size_t J = (Gap + 1) & Mask; FSlots[J].First; J = (J + 1) & Mask) {
            const std::size_t Home = FSlots[J].Hash & Mask;
            const bool Reachable = Gap <= J ? (Gap < Home && Home <= J) : (Gap < Home || Home <= J);
            if (!Reachable) {
                FSlots[Gap] = FSlots[J];
                FSlots[J] = {};
                Gap = J;
            }
        }
        --FCount;
    }
    Node.FNextSameName = nullptr;
}

void TXMLNodeList::Remove(std::size_t Index) {
    TNodeRef Node = std::move(FItems[Index]);
    FItems.erase(FItems.begin() + static_cast<std::ptrdiff_t>(Index));
    if (FIndex && Node->FType == TNodeType::ntElement) {
        FIndex->Remove(*Node);
    }
    Node->FParent = nullptr;
}

// --- TXMLNode ---

TXMLNode::~TXMLNode() {
    // Children that others still hold become detached rather than pointing at a dead parent.
    for (auto& C : Children().FItems) {
        C->FParent = nullptr;
    }
}

rtl::String TXMLNode::NodeName() const {
    switch (FType) {
    case TNodeType::ntText:
        return u"#text";
    case TNodeType::ntCData:
        return u"#cdata-section";
    case TNodeType::ntComment:
        return u"#comment";
    case TNodeType::ntDocument:
        return u"#document";
    default:
        return FName;
    }
}

void TXMLNode::MarkModified() const {
    if (TXMLDocument* D = OwnerDocument()) {
        D->FModified = true;
    }
}

void TXMLNode::SetNodeValue(const rtl::String& Value) {
    if (FType == TNodeType::ntElement || FType == TNodeType::ntDocument || FType == TNodeType::ntDocType) {
        throw rtl::EXMLDocError(rtl::TrFormat("ノード \"%1$s\" には値を設定できません", {NodeName()}));
    }
    FData = Value;
    MarkModified();
}

rtl::String TXMLNode::Text() const {
    if (FType != TNodeType::ntElement && FType != TNodeType::ntDocument) {
        return FData;
    }
    const auto& Items = Children().FItems;
    if (Items.empty()) {
        return {};
    }
    if (Items.size() == 1 && Items[0]->IsTextLike()) {
        return Items[0]->FData;
    }
    throw rtl::EXMLDocError(
        rtl::TrFormat("要素 \"%1$s\" には単一のテキスト ノードが含まれていません", {FName}));
}

void TXMLNode::SetText(const rtl::String& Value) {
    if (FType != TNodeType::ntElement) {
        SetNodeValue(Value);
        return;
    }
    auto& Items = Children().FItems;
    if (Items.empty()) {
        Children().Insert(-1, std::make_shared<TXMLNode>(TNodeType::ntText, u"#text", Value));
    } else if (Items.size() == 1 && Items[0]->IsTextLike()) {
        Items[0]->FData = Value;
    } else {
        throw rtl::EXMLDocError(
            rtl::TrFormat("要素 \"%1$s\" には単一のテキスト ノードが含まれていません", {FName}));
    }
    MarkModified();
}

void TXMLNode::SetAttribute(const rtl::String& Name, const rtl::String& Value) {
    if (FType != TNodeType::ntElement) {
        throw rtl::EXMLDocError(rtl::TrFormat("ノード \"%1$s\" には属性を設定できません", {NodeName()}));
    }
    if (!IsLoadableName(Name)) {
        throw rtl::EXMLDocError(rtl::TrFormat("\"%1$s\" は正しい属性名ではありません", {Name}));
    }
    bool Found = false;
    for (auto& A : FAttributes) {
        if (A.Name == Name) {
            A.Value = Value;
            Found = true;
            break;
        }
    }
    if (!Found) {
        FAttributes.push_back({Name, Value});
    }
    MarkModified();
}

void TXMLNode::RemoveAttribute(const rtl::String& Name) {
    std::erase_if(FAttributes, [&](const TXMLAttribute& A) { return A.Name == Name; });
    MarkModified();
}

bool TXMLNode::LookupNamespace(rtl::StringView Prefix, rtl::String& Uri) const {
    if (Prefix == u"xml") {
        Uri = XmlNamespace;
        return true;
    }
    const rtl::String Attr = Prefix.empty() ? rtl::String(u"xmlns") : u"xmlns:" + rtl::String(Prefix);
    for (const TXMLNode* N = this; N; N = N->FParent) {
        if (const auto* A = N->FindAttribute(Attr)) {
            Uri = A->Value;
            return true;
        }
    }
    return false;
}

IXMLNodePtr TXMLNode::AddChild(const rtl::String& TagName, int Index) {
    if (FType == TNodeType::ntDocument) {
        if (!FDocument) {
            throw rtl::EXMLDocError(rtl::Tr("ドキュメントのないノードには追加できません"));
        }
        return FDocument->AddChild(TagName);
    }
    if (FType != TNodeType::ntElement) {
        throw rtl::EXMLDocError(rtl::TrFormat("ノード \"%1$s\" には子要素を追加できません", {NodeName()}));
    }
    if (!IsLoadableName(TagName)) {
        throw rtl::EXMLDocError(rtl::TrFormat("\"%1$s\" は正しい要素名ではありません", {TagName}));
    }
    if (Index < -1 || Index > Children().Count()) {
        BadIndex(Index);
    }
    if (Level() + 1 > MaxElementDepth) { // an element's level is its depth, the document element's 1
        throw rtl::EXMLDocError(ParseErrorReason(TParseErrorKind::TooDeep, MaxDepthDetail()));
    }
    auto Child = std::make_shared<TXMLNode>(TNodeType::ntElement, TagName);
    const rtl::StringView Prefix = PrefixOf(TagName);
    if (Prefix.empty()) {
        // A name without prefix joins the parent's namespace, under the parent's prefix.
        const rtl::StringView MyPrefix = PrefixOf(FName);
        if (!MyPrefix.empty()) {
            Child->FName = rtl::String(MyPrefix) + u':' + TagName;
        }
        Child->FData = FData;
    } else if (Prefix == u"xmlns" || !LookupNamespace(Prefix, Child->FData)) {
        // No declaration is made on our own: such an element would not load again.
        throw rtl::EXMLDocError(
            rtl::TrFormat("名前空間のプレフィックス \"%1$s\" が宣言されていません", {Prefix}));
    }

    TXMLDocument* Doc = OwnerDocument();
    const bool Indent = Doc && (Doc->FOptions & doNodeAutoIndent) && FParent;
    if (!Indent) {
        Children().Insert(Index, Child);
        MarkModified();
        return Child;
    }
    const rtl::String& Unit = Doc->FNodeIndentStr;
    const auto Units = [&](int N) {
        rtl::String S;
        for (int I = 0; I < N; ++I) {
            S += Unit;
        }
        return S;
    };
    const auto NewText = [](rtl::String S) {
        return std::make_shared<TXMLNode>(TNodeType::ntText, u"#text", std::move(S));
    };
    const int MyLevel = Level();
    const int ParentLevel = MyLevel - 1;
    if (Children().FItems.empty()) {
        Children().Insert(-1, NewText(u"\n" + Units(ParentLevel)));
    }
    if (Index == -1) {
        Children().Insert(-1, NewText(Unit));
    }
    const int J = Children().Insert(Index, Child);
    const int Trailing = Index == -1 ? ParentLevel : MyLevel;
    const auto Next = static_cast<std::size_t>(J) + 1;
    const auto& Items = Children().FItems;
    if (!(Next < Items.size() && Items[Next]->FType == TNodeType::ntText)) {
        Children().Insert(static_cast<int>(Next), NewText(u"\n" + Units(Trailing)));
    }
    MarkModified();
    return Child;
}

// --- TXMLDocument ---

void TXMLDocument::SetActive(bool Value) {
    if (Value == Active()) {
        return;
    }
    if (Value) {
        FDocNode = std::make_shared<TXMLNode>(TNodeType::ntDocument, u"#document");
        FDocNode->FDocument = this;
    } else {
        FDocNode->FDocument = nullptr;
        FDocNode.reset();
    }
    FModified = false;
}

IXMLNodePtr TXMLDocument::DocumentElement() const {
    const auto& Items = DocNode()->Children().FItems;
    for (auto It = Items.rbegin(); It != Items.rend(); ++It) {
        if ((*It)->FType == TNodeType::ntElement) {
            return *It;
        }
    }
    return nullptr;
}

IXMLNodePtr TXMLDocument::AddChild(const rtl::String& TagName) {
    const TNodeRef& Doc = DocNode();
    if (DocumentElement()) {
        throw rtl::EXMLDocError(rtl::Tr("ドキュメントの要素は既にあります"));
    }
    if (!IsLoadableName(TagName)) {
        throw rtl::EXMLDocError(rtl::TrFormat("\"%1$s\" は正しい要素名ではありません", {TagName}));
    }
    rtl::String Uri;
    const rtl::StringView Prefix = PrefixOf(TagName);
    if (!Prefix.empty() && Prefix != u"xml") {
        throw rtl::EXMLDocError(
            rtl::TrFormat("名前空間のプレフィックス \"%1$s\" が宣言されていません", {Prefix}));
    }
    if (Prefix == u"xml") {
        Uri = XmlNamespace;
    }
    auto E = std::make_shared<TXMLNode>(TNodeType::ntElement, TagName);
    E->FData = Uri;
    Doc->Children().Insert(-1, E);
    FModified = true;
    return E;
}

void TXMLDocument::LoadFromBytes(std::string_view Bytes, std::size_t ChunkSize) {
    DocNode();
    auto Fresh = std::make_shared<TXMLNode>(TNodeType::ntDocument, u"#document");
    TDOMBuilder Builder(*Fresh);
    ParseXML(Bytes, Builder, ChunkSize);
    Builder.Finish();
    FDocNode->FDocument = nullptr;
    FDocNode = std::move(Fresh);
    FDocNode->FDocument = this;
    FModified = false;
}

} // namespace

IXMLDocumentPtr NewXMLDocument(std::shared_ptr<IFileSystem> FileSystem) {
    return std::make_shared<TXMLDocument>(std::move(FileSystem));
}

} // namespace xml
