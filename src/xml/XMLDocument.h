#pragma once
// The document class of the XML document facility.

#include "xml/FileSystem.h"
#include "xml/XMLNode.h"

#include <memory>

namespace xml {

// A new, inactive document. Files are read and written through FileSystem (none: the platform's).
IXMLDocumentPtr NewXMLDocument(std::shared_ptr<IFileSystem> FileSystem = nullptr);

} // namespace xml
