#pragma once
// The items of an XML declaration, read from and written to the data of the "xml" processing instruction.

#include "rtl/UString.h"

namespace xml {

struct TXMLDeclaration {
    rtl::String Version; // empty when absent
    rtl::String Encoding;
    rtl::String Standalone;

    // Reads name="value" or name='value' items; unknown items and malformed text are skipped.
    static TXMLDeclaration Parse(rtl::StringView Data);
    // The items present, in the order version, encoding, standalone, each name="value", one blank between.
    rtl::String Format() const;
};

} // namespace xml
