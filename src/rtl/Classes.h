#pragma once
// A caller-owned list of strings, as the settings store fills it with node names.

#include "rtl/UString.h"

#include <vector>

namespace rtl {

class TStrings {
public:
    void Add(String S) { FItems.push_back(std::move(S)); }
    void Clear() { FItems.clear(); }
    int Count() const { return static_cast<int>(FItems.size()); }
    // Index 0 .. Count - 1; anything else raises EListError.
    const String& operator[](int Index) const;
    const std::vector<String>& Items() const { return FItems; }

private:
    std::vector<String> FItems;
};

} // namespace rtl
