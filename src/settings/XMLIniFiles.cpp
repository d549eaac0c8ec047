#include "settings/XMLIniFiles.h"

#include "rtl/Exceptions.h"
#include "rtl/Translation.h"
#include "xml/XMLDocument.h"

namespace settings {

namespace {

// The variant conversion of an attribute's text to an integer: optional blanks around an optional sign and
// decimal digits, within 32 bits.
std::int32_t VariantToInteger(const rtl::String& Text) {
    std::size_t I = 0;
    std::size_t End = Text.size();
    while (I < End && Text[I] == u' ') {
        ++I;
    }
    while (End > I && Text[End - 1] == u' ') {
        --End;
    }
    bool Negative = false;
    if (I < End && (Text[I] == u'+' || Text[I] == u'-')) {
        Negative = Text[I] == u'-';
        ++I;
    }
    std::int64_t Value = 0;
    bool Digits = false;
    for (; I < End && Text[I] >= u'0' && Text[I] <= u'9'; ++I) {
        Value = Value * 10 + (Text[I] - u'0');
        Digits = true;
        if (Value > 2147483648LL) {
            break;
        }
    }
    Value = Negative ? -Value : Value;
    if (!Digits || I != End || Value > INT32_MAX || Value < INT32_MIN) {
        throw rtl::EVariantTypeCastError(
            // TRANSLATORS: a settings value that is no integer; UnicodeString and Integer are the names of
            // the types.
            rtl::Tr("UnicodeString型から Integer 型へのバリアント型変換はできません"));
    }
    return static_cast<std::int32_t>(Value);
}

} // namespace

bool IsSlashAt(const rtl::String& S, int Index) {
    return Index >= 1 && static_cast<std::size_t>(Index) <= S.size() &&
           S[static_cast<std::size_t>(Index) - 1] == u'/';
}

rtl::String IncludeTrailingSlash(const rtl::String& S) {
    return IsSlashAt(S, static_cast<int>(S.size())) ? S : S + u'/';
}

TXMLIniFile::TXMLIniFile(const rtl::String& FileName, std::shared_ptr<xml::IFileSystem> FileSystem) {
    if (!FileSystem) {
        FileSystem = xml::NewFileSystem();
    }
    bool Exists = false;
    if (!FileName.empty()) {
        // A save cut off half-way may have left the file missing with its content beside it: that content
        // comes back, rather than a new empty document being written over the name.
        FileSystem->Recover(FileName);
        Exists = FileSystem->FileExists(FileName);
    }
    FXML = xml::NewXMLDocument(std::move(FileSystem));
    FXML->SetActive(true);
    FXML->SetFileName(FileName);
    FXML->SetNodeIndentStr(u"\t");
    FXML->SetOptions(xml::doNodeAutoIndent);
    if (Exists) {
        FXML->LoadFromFile(FileName);
    } else {
        FXML->SetEncoding(u"utf-8");
        FXML->SetVersion(u"1.0");
        FXML->AddChild(u"root");
        if (!FileName.empty()) {
            FXML->SaveToFile(FileName);
        }
    }
    FRootNode = FXML->DocumentElement();
    FCurrentNode = FRootNode;
    FCurrentLocationPath.assign(1, u'/'); // not = u"/": GCC 12 warns wrongly on that at -O2
}

TXMLIniFile::~TXMLIniFile() {
    FXML->SetActive(false); // drops the document without saving
}

rtl::String TXMLIniFile::ExpandLocationPath(const rtl::String& LocationPath) const {
    if (!LocationPath.empty() && LocationPath[0] == u'/') {
        return IncludeTrailingSlash(LocationPath);
    }
    return IncludeTrailingSlash(IncludeTrailingSlash(FCurrentLocationPath) + LocationPath);
}

std::vector<rtl::String> TXMLIniFile::SplitLocationPath(const rtl::String& ExpandedPath) {
    std::vector<rtl::String> Parts;
    rtl::String Part;
    std::size_t I = 0;
    const std::size_t N = ExpandedPath.size();
    while (I <= N) {
        if (I < N && ExpandedPath[I] == u'"' && Part.empty()) {
            // Quoted text up to the closing quote; "" stands for one quote.
            const bool Closed = rtl::ExtractQuoted(ExpandedPath, I, u'"', Part);
            if (!Closed && !Part.empty() && ExpandedPath.back() == u'/') {
                // An unclosed quote runs to the slash that ends every expanded path.
                Part.pop_back();
                I = N - 1;
                continue;
            }
            // Text right after the closing quote begins a further component.
            if (I < N && ExpandedPath[I] != u'/') {
                Parts.push_back(std::move(Part));
                Part.clear();
            }
            continue;
        }
        if (I == N || ExpandedPath[I] == u'/') {
            Parts.push_back(std::move(Part));
            Part.clear();
        } else {
            Part += ExpandedPath[I];
        }
        ++I;
    }
    return Parts;
}

xml::IXMLNodePtr TXMLIniFile::FindNodeByPath(const rtl::String& LocationPath) const {
    const auto Parts = SplitLocationPath(ExpandLocationPath(LocationPath));
    xml::IXMLNodePtr Node = FRootNode;
    for (std::size_t I = 1; I + 1 < Parts.size(); ++I) {
        Node = Node->ChildNodes().FindNode(Parts[I]);
        if (!Node) {
            return nullptr;
        }
    }
    return Node;
}

bool TXMLIniFile::OpenNode(const rtl::String& LocationPath, bool CanCreate) {
    const rtl::String Expanded = ExpandLocationPath(LocationPath);
    xml::IXMLNodePtr Node;
    if (!CanCreate) {
        Node = FindNodeByPath(LocationPath);
        if (!Node) {
            return false;
        }
    } else {
        const auto Parts = SplitLocationPath(Expanded);
        Node = FRootNode;
        for (std::size_t I = 1; I + 1 < Parts.size(); ++I) {
            xml::IXMLNodePtr Child = Node->ChildNodes().FindNode(Parts[I]);
            Node = Child ? std::move(Child) : Node->AddChild(Parts[I], -1);
        }
    }
    FCurrentNode = std::move(Node);
    FCurrentLocationPath = Expanded;
    return true;
}

bool TXMLIniFile::NodeExists(const rtl::String& LocationPath) const {
    return FindNodeByPath(LocationPath) != nullptr;
}

void TXMLIniFile::CloseNode() {}

void TXMLIniFile::UpdateFile() {
    if (FXML->Modified() && !FXML->FileName().empty()) {
        FXML->SaveToFile(FXML->FileName());
    }
}

rtl::String TXMLIniFile::RootNodeName() const {
    return FRootNode->NodeName();
}

const xml::IXMLNodePtr& TXMLIniFile::ResolveParentNode(const xml::IXMLNodePtr& ParentNode) const {
    return ParentNode ? ParentNode : FCurrentNode;
}

xml::IXMLNodePtr TXMLIniFile::FindChild(const rtl::String& TagName,
                                        const xml::IXMLNodePtr& ParentNode) const {
    return ResolveParentNode(ParentNode)->ChildNodes().FindNode(TagName);
}

xml::IXMLNodePtr TXMLIniFile::FindOrAddChild(const rtl::String& TagName, const xml::IXMLNodePtr& ParentNode) {
    const xml::IXMLNodePtr& Parent = ResolveParentNode(ParentNode);
    xml::IXMLNodePtr Child = Parent->ChildNodes().FindNode(TagName);
    return Child ? Child : Parent->AddChild(TagName, -1);
}

bool TXMLIniFile::CreateNode(const rtl::String& TagName, const xml::IXMLNodePtr& ParentNode) {
    try {
        ResolveParentNode(ParentNode)->AddChild(TagName, -1);
        return true;
    } catch (...) {
        return false;
    }
}

bool TXMLIniFile::DeleteNode(const rtl::String& TagName, const xml::IXMLNodePtr& ParentNode) {
    try {
        ResolveParentNode(ParentNode)->ChildNodes().Delete(TagName);
        return true;
    } catch (...) {
        return false;
    }
}

void TXMLIniFile::GetNodeNames(rtl::TStrings& Strings, const xml::IXMLNodePtr& ParentNode) const {
    const xml::IXMLNodeList& Children = ResolveParentNode(ParentNode)->ChildNodes();
    const int Count = Children.Count();
    for (int I = 0; I < Count; ++I) {
        Strings.Add(Children.Get(I)->NodeName());
    }
}

TXMLNodeType TXMLIniFile::GetNodeType(const rtl::String& TagName, const xml::IXMLNodePtr& ParentNode) const {
    const xml::IXMLNodePtr Child = ResolveParentNode(ParentNode)->ChildNodes().NodeByName(TagName);
    return static_cast<TXMLNodeType>(VariantToInteger(Child->GetAttribute(u"Type")) & 0xFF);
}

bool TXMLIniFile::HasChildNodes(const xml::IXMLNodePtr& ParentNode) const {
    return ResolveParentNode(ParentNode)->HasChildNodes();
}

xml::IXMLNodePtr TXMLIniFile::ChildNodeByName(const rtl::String& TagName,
                                              const xml::IXMLNodePtr& ParentNode) const {
    return ResolveParentNode(ParentNode)->ChildNodes().NodeByName(TagName);
}

xml::IXMLNodePtr TXMLIniFile::ChildNodes(int Index, const xml::IXMLNodePtr& ParentNode) const {
    return ResolveParentNode(ParentNode)->ChildNodes().Get(Index);
}

int TXMLIniFile::ChildNodesCount(const xml::IXMLNodePtr& ParentNode) const {
    return ResolveParentNode(ParentNode)->ChildNodes().Count();
}

} // namespace settings
