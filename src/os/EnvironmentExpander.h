#pragma once
// Expansion of environment references ("%NAME%") in a text.

#include "rtl/UString.h"

#include <memory>

namespace os {

class IEnvironmentExpander {
public:
    virtual ~IEnvironmentExpander() = default;
    // Text with every "%NAME%" whose variable is defined replaced by its value. A reference to an undefined
    // variable stays as it stands, and so do "%%" and an unmatched "%". Empty when the system fails.
    virtual rtl::String Expand(rtl::StringView Text) const = 0;
};

// The system's expansion: ExpandEnvironmentStringsW on Windows, the same rules over the process environment
// on Linux.
std::unique_ptr<IEnvironmentExpander> CreateSystemEnvironmentExpander();
// One shared instance of the system's expansion, made on first use.
const IEnvironmentExpander& SystemEnvironmentExpander();

} // namespace os
