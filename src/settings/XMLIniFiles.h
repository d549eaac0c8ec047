#pragma once
// INI-style settings kept in an XML file: sections are elements addressed by "/"-separated location paths
// below the document element, values are elements whose Type attribute holds their TXMLNodeType code.

#include "rtl/Classes.h"
#include "rtl/Types.h"
#include "rtl/UString.h"
#include "xml/XMLNode.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace xml {
class IFileSystem;
}

namespace settings {

// Value kinds, stored in decimal in a value element's Type attribute.
enum TXMLNodeType : std::uint8_t {
    xdtUnknown = 0,
    xdtBinary = 1,
    xdtBool = 2,
    xdtCurrency = 3,
    xdtDate = 4,
    xdtDateTime = 5,
    xdtExpandString = 6,
    xdtFloat = 7,
    xdtInt64 = 8,
    xdtInteger = 9,
    xdtString = 10,
    xdtTime = 11,
};

// A settings document bound to one file. Only UpdateFile writes; unsaved changes are dropped on destruction.
// Every ParentNode argument defaults to none, which means the current node.
class TXMLIniFile {
public:
    // Loads FileName when it exists; otherwise builds a declaration and an empty "root" element and, unless
    // FileName is empty, writes it at once. What a save cut off half-way left is mended first (see
    // xml::IFileSystem::Recover). Raises rtl::EDOMParseError or rtl::EFileError on failure.
    // FileSystem replaces the platform's file access (tests, a read that waits longer for a held file);
    // none means the real one.
    explicit TXMLIniFile(const rtl::String& FileName, std::shared_ptr<xml::IFileSystem> FileSystem = nullptr);
    ~TXMLIniFile();
    TXMLIniFile(const TXMLIniFile&) = delete;
    TXMLIniFile& operator=(const TXMLIniFile&) = delete;

    // Makes the element at LocationPath the current node; with CanCreate, missing elements on the way are
    // appended. Returns false (and changes nothing) when the path does not exist and CanCreate is false.
    bool OpenNode(const rtl::String& LocationPath, bool CanCreate);
    // Whether the element at LocationPath exists; changes nothing.
    bool NodeExists(const rtl::String& LocationPath) const;
    // Does nothing; the current node stays.
    void CloseNode();
    // Saves to the file when the document changed and has a file name; errors pass to the caller.
    void UpdateFile();

    const xml::IXMLNodePtr& CurrentNode() const { return FCurrentNode; }
    // Absolute and ending in "/".
    const rtl::String& CurrentLocationPath() const { return FCurrentLocationPath; }
    const xml::IXMLNodePtr& RootNode() const { return FRootNode; }
    rtl::String RootNodeName() const;
    const xml::IXMLDocumentPtr& XMLDocument() const { return FXML; }

    // Typed values. Readers return Default (ReadBinaryData: an empty Buffer) when the element is missing and
    // raise the conversion error of their kind on text they cannot convert; writers find or append the
    // element, set its text and its Type attribute.
    void ReadBinaryData(const rtl::String& TagName, rtl::TBytes& Buffer,
                        const xml::IXMLNodePtr& ParentNode = nullptr) const;
    bool ReadBool(const rtl::String& TagName, bool Default,
                  const xml::IXMLNodePtr& ParentNode = nullptr) const;
    rtl::Currency ReadCurrency(const rtl::String& TagName, rtl::Currency Default,
                               const xml::IXMLNodePtr& ParentNode = nullptr) const;
    rtl::TDateTime ReadDate(const rtl::String& TagName, rtl::TDateTime Default,
                            const xml::IXMLNodePtr& ParentNode = nullptr) const;
    rtl::TDateTime ReadDateTime(const rtl::String& TagName, rtl::TDateTime Default,
                                const xml::IXMLNodePtr& ParentNode = nullptr) const;
    rtl::String ReadExpandString(const rtl::String& TagName, const rtl::String& Default,
                                 const xml::IXMLNodePtr& ParentNode = nullptr) const;
    double ReadFloat(const rtl::String& TagName, double Default,
                     const xml::IXMLNodePtr& ParentNode = nullptr) const;
    std::int64_t ReadInt64(const rtl::String& TagName, std::int64_t Default,
                           const xml::IXMLNodePtr& ParentNode = nullptr) const;
    std::int32_t ReadInteger(const rtl::String& TagName, std::int32_t Default,
                             const xml::IXMLNodePtr& ParentNode = nullptr) const;
    rtl::String ReadString(const rtl::String& TagName, const rtl::String& Default,
                           const xml::IXMLNodePtr& ParentNode = nullptr) const;
    rtl::TDateTime ReadTime(const rtl::String& TagName, rtl::TDateTime Default,
                            const xml::IXMLNodePtr& ParentNode = nullptr) const;

    void WriteCurrency(const rtl::String& TagName, rtl::Currency Value,
                       const xml::IXMLNodePtr& ParentNode = nullptr);
    void WriteBinaryData(const rtl::String& TagName, const rtl::TBytes& Buffer,
                         const xml::IXMLNodePtr& ParentNode = nullptr);
    void WriteBool(const rtl::String& TagName, bool Value, const xml::IXMLNodePtr& ParentNode = nullptr);
    void WriteDate(const rtl::String& TagName, rtl::TDateTime Value,
                   const xml::IXMLNodePtr& ParentNode = nullptr);
    void WriteDateTime(const rtl::String& TagName, rtl::TDateTime Value,
                       const xml::IXMLNodePtr& ParentNode = nullptr);
    void WriteExpandString(const rtl::String& TagName, const rtl::String& Value,
                           const xml::IXMLNodePtr& ParentNode = nullptr);
    void WriteFloat(const rtl::String& TagName, double Value, const xml::IXMLNodePtr& ParentNode = nullptr);
    void WriteInt64(const rtl::String& TagName, std::int64_t Value,
                    const xml::IXMLNodePtr& ParentNode = nullptr);
    void WriteInteger(const rtl::String& TagName, std::int32_t Value,
                      const xml::IXMLNodePtr& ParentNode = nullptr);
    void WriteString(const rtl::String& TagName, const rtl::String& Value,
                     const xml::IXMLNodePtr& ParentNode = nullptr);
    void WriteTime(const rtl::String& TagName, rtl::TDateTime Value,
                   const xml::IXMLNodePtr& ParentNode = nullptr);

    // Node helpers on the children of ParentNode.
    // Appends a new element TagName even when one exists; false when anything failed.
    bool CreateNode(const rtl::String& TagName, const xml::IXMLNodePtr& ParentNode = nullptr);
    // Removes the first child matching TagName (true also when none does); false when anything failed.
    bool DeleteNode(const rtl::String& TagName, const xml::IXMLNodePtr& ParentNode = nullptr);
    // Appends the node names of all children ("#text" for text nodes) to Strings, which is not cleared.
    void GetNodeNames(rtl::TStrings& Strings, const xml::IXMLNodePtr& ParentNode = nullptr) const;
    // The Type attribute of the first child matching TagName, low 8 bits. No such child raises
    // rtl::EXMLDocError (not found); a missing or non-numeric attribute raises rtl::EVariantTypeCastError.
    TXMLNodeType GetNodeType(const rtl::String& TagName, const xml::IXMLNodePtr& ParentNode = nullptr) const;
    bool HasChildNodes(const xml::IXMLNodePtr& ParentNode = nullptr) const;
    // The first child matching TagName; none raises rtl::EXMLDocError. Never creates.
    xml::IXMLNodePtr ChildNodeByName(const rtl::String& TagName,
                                     const xml::IXMLNodePtr& ParentNode = nullptr) const;
    // The child at Index, every kind of node counted; out of range raises rtl::EListError.
    xml::IXMLNodePtr ChildNodes(int Index, const xml::IXMLNodePtr& ParentNode = nullptr) const;
    int ChildNodesCount(const xml::IXMLNodePtr& ParentNode = nullptr) const;

private:
    friend struct TXMLIniFilePeer; // tests reach the private helpers through it

    rtl::String ExpandLocationPath(const rtl::String& LocationPath) const;
    // Cuts an expanded path at every "/", keeping empty components; a component that starts with a double
    // quote runs to its closing quote ("" inside stands for one), and a "/" inside it does not cut.
    static std::vector<rtl::String> SplitLocationPath(const rtl::String& ExpandedPath);
    xml::IXMLNodePtr FindNodeByPath(const rtl::String& LocationPath) const;
    const xml::IXMLNodePtr& ResolveParentNode(const xml::IXMLNodePtr& ParentNode) const;
    xml::IXMLNodePtr FindChild(const rtl::String& TagName,
                               const xml::IXMLNodePtr& ParentNode = nullptr) const;
    xml::IXMLNodePtr FindOrAddChild(const rtl::String& TagName, const xml::IXMLNodePtr& ParentNode = nullptr);

    xml::IXMLNodePtr FCurrentNode;
    rtl::String FCurrentLocationPath;
    xml::IXMLNodePtr FRootNode;
    xml::IXMLDocumentPtr FXML;
};

// Whether the character at the 1-based position Index of S is "/" (false outside 1 .. length).
bool IsSlashAt(const rtl::String& S, int Index);
// S with "/" appended unless it ends in one; the empty string gives "/".
rtl::String IncludeTrailingSlash(const rtl::String& S);

} // namespace settings
