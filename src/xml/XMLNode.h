#pragma once
// The XML document facility: documents, nodes and child lists as reference-counted interfaces.
// Nodes hold their children; a child's link to its parent is weak, so dropping the document drops the tree.

#include "rtl/UString.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace xml {

class IXMLNode;
class IXMLNodeList;
class IXMLDocument;

using IXMLNodePtr = std::shared_ptr<IXMLNode>;
using IXMLDocumentPtr = std::shared_ptr<IXMLDocument>;

enum class TNodeType {
    ntElement,
    ntText,
    ntCData,
    ntComment,
    ntProcessingInstr, // the XML declaration is one, with the target "xml"
    ntDocType,
    ntDocument,
};

// Document options; a set of flags. Only automatic indentation is offered.
enum TXMLDocOption : unsigned {
    doNodeAutoIndent = 1u << 0,
};
using TXMLDocOptions = unsigned;

struct TXMLAttribute {
    rtl::String Name; // qualified name as written, "xmlns" and "xmlns:p" included
    rtl::String Value;
    friend bool operator==(const TXMLAttribute&, const TXMLAttribute&) = default;
};

// The ordered children of a node, every kind of node included.
class IXMLNodeList {
public:
    virtual ~IXMLNodeList() = default;

    virtual int Count() const = 0;
    // The child at Index (from 0); outside 0 .. Count - 1 raises rtl::EListError.
    virtual IXMLNodePtr Get(int Index) const = 0;
    // The first child matching Name by the child lookup rule: qualified name equal to Name, or else local
    // name equal to Name; under a parent with a namespace URI the child must share it (ASCII case ignored).
    // None when nothing matches; never creates.
    virtual IXMLNodePtr FindNode(const rtl::String& Name) const = 0;
    // As FindNode, but no match raises rtl::EXMLDocError "ノード "<Name>" が見つかりません".
    virtual IXMLNodePtr NodeByName(const rtl::String& Name) const = 0;
    // Position of Node among the children, or -1.
    virtual int IndexOf(const IXMLNode* Node) const = 0;
    // Removes the child at Index (rtl::EListError when out of range); sets the document's Modified.
    virtual void Delete(int Index) = 0;
    // Removes the first child that FindNode would give; returns its former index, or -1 (and changes
    // nothing) when none matches.
    virtual int Delete(const rtl::String& Name) = 0;
};

class IXMLNode {
public:
    virtual ~IXMLNode() = default;

    virtual TNodeType NodeType() const = 0;
    // Element: qualified name; PI: target; document type: its name; else "#text", "#cdata-section",
    // "#comment", "#document".
    virtual rtl::String NodeName() const = 0;
    virtual rtl::String LocalName() const = 0;
    virtual rtl::String Prefix() const = 0;
    // The namespace URI the element was bound to when parsed or created; empty for none.
    virtual rtl::String NamespaceURI() const = 0;

    // Text, CDATA and comment: the character data; PI: its data; document type: its internal subset.
    // Elements and the document have none.
    virtual rtl::String NodeValue() const = 0;
    // Sets the data of a text, CDATA, comment or PI node (EXMLDocError on other kinds); sets Modified.
    virtual void SetNodeValue(const rtl::String& Value) = 0;
    // Document type: the public and system identifiers of its external subset, empty when absent.
    virtual rtl::String PublicId() const = 0;
    virtual rtl::String SystemId() const = 0;

    // Element text: empty with no children, the data of a single text or CDATA child; anything else
    // raises rtl::EXMLDocError naming the element.
    virtual rtl::String Text() const = 0;
    // Replaces that data (an element without children gets one text node); same error rule as Text;
    // sets Modified even when the text is unchanged.
    virtual void SetText(const rtl::String& Value) = 0;

    // Attributes of an element, in document order.
    virtual const std::vector<TXMLAttribute>& Attributes() const = 0;
    virtual bool HasAttribute(const rtl::String& Name) const = 0;
    // The attribute's value; a missing attribute reads as empty text.
    virtual rtl::String GetAttribute(const rtl::String& Name) const = 0;
    // Sets or adds the attribute (a new one goes last); sets Modified. Refuses (EXMLDocError) names that
    // are not XML names and nodes that are not elements.
    virtual void SetAttribute(const rtl::String& Name, const rtl::String& Value) = 0;
    // The value written as a decimal integer.
    virtual void SetAttribute(const rtl::String& Name, std::int32_t Value) = 0;
    // Removes the attribute if present; sets Modified.
    virtual void RemoveAttribute(const rtl::String& Name) = 0;

    virtual IXMLNodeList& ChildNodes() = 0;
    virtual const IXMLNodeList& ChildNodes() const = 0;
    virtual bool HasChildNodes() const = 0;
    // Creates an element TagName and inserts it at Index (-1 appends), with the document's automatic
    // indentation when that option is on. A name without prefix takes the parent element's prefix and
    // namespace. Refuses with EXMLDocError: invalid names, unbound prefixes, children of non-elements.
    virtual IXMLNodePtr AddChild(const rtl::String& TagName, int Index = -1) = 0;

    // The parent, or none for the document node and for detached nodes.
    virtual IXMLNodePtr ParentNode() const = 0;
};

// A document: the document node with its children, the formatting settings and the Modified flag.
class IXMLDocument {
public:
    virtual ~IXMLDocument() = default;

    // Activating creates an empty document; deactivating drops the content without saving.
    virtual bool Active() const = 0;
    virtual void SetActive(bool Value) = 0;

    virtual const rtl::String& FileName() const = 0;
    virtual void SetFileName(const rtl::String& Value) = 0;

    // Indentation unit of the automatic indentation; two blanks by default.
    virtual const rtl::String& NodeIndentStr() const = 0;
    virtual void SetNodeIndentStr(const rtl::String& Value) = 0;
    // None by default.
    virtual TXMLDocOptions Options() const = 0;
    virtual void SetOptions(TXMLDocOptions Value) = 0;

    // Items of the XML declaration; setting one creates the declaration as the first child, or rewrites
    // it keeping the other items (a missing version counts as "1.0").
    virtual rtl::String Encoding() const = 0;
    virtual void SetEncoding(const rtl::String& Value) = 0;
    virtual rtl::String Version() const = 0;
    virtual void SetVersion(const rtl::String& Value) = 0;

    // The document node, parent of the declaration and the document element.
    virtual IXMLNodePtr Node() const = 0;
    virtual IXMLNodeList& ChildNodes() = 0;
    // The last element among the document's children, or none.
    virtual IXMLNodePtr DocumentElement() const = 0;
    // Appends the document element (no formatting text); EXMLDocError when there is one already.
    virtual IXMLNodePtr AddChild(const rtl::String& TagName) = 0;

    // Replace the content with the parsed file or bytes and clear Modified. A file that cannot be read
    // raises rtl::EFileError, text that does not parse rtl::EDOMParseError; the content then stays as it
    // was. ChunkSize > 0 feeds the parser that many bytes at a time (tests of buffer boundaries).
    virtual void LoadFromFile(const rtl::String& FileName) = 0;
    virtual void LoadFromBytes(std::string_view Bytes, std::size_t ChunkSize = 0) = 0;
    // Write the document (UTF-8) crash-safely to the file and clear Modified. On failure raises
    // rtl::EFileError (or EXMLDocError for content XML cannot hold), leaves the old file and Modified.
    virtual void SaveToFile(const rtl::String& FileName) = 0;
    // The document as the file would hold it.
    virtual std::string SaveToBytes() const = 0;

    // True after any change since the last load or save.
    virtual bool Modified() const = 0;
    virtual void SetModified(bool Value) = 0;
};

} // namespace xml
