#include "xml/expat/ExpatPass.h"

#include <expat.h>

namespace xml {

bool BareExpatPass(std::string_view Bytes) {
    XML_Parser P = XML_ParserCreate(nullptr);
    if (!P) {
        return false;
    }
    // Empty handlers, so that expat does the work of reporting names, attributes and text.
    XML_SetElementHandler(
        P, [](void*, const XML_Char*, const XML_Char**) {}, [](void*, const XML_Char*) {});
    XML_SetCharacterDataHandler(P, [](void*, const XML_Char*, int) {});
    const bool Ok = XML_Parse(P, Bytes.data(), static_cast<int>(Bytes.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(P);
    return Ok;
}

} // namespace xml
