#pragma once
// The bounds on entity expansion, checked on a document's text before any parser expands a reference.
// Parsers expand nested references by recursion (expat before 2.7 on the machine's stack, where a chain of
// some ten thousand entities overflows it), so the bounds must hold before the parser starts on them.

#include <cstddef>
#include <optional>
#include <string_view>

namespace xml {

// Deepest nesting of entity references: a reference in the document counts 1, a reference in the
// replacement text of that entity 2, and so on.
inline constexpr int MaxEntityDepth = 16;
// Most bytes of replacement text that the references of one document may bring in, every level counted.
// The values that attribute-list defaults add to elements lacking the attribute are held to the same bound,
// counted apart as the parser meets them.
inline constexpr std::size_t MaxEntityExpansion = 1u << 20;

// The first reference of a document that breaks a bound.
struct TEntityOverrun {
    std::size_t Offset; // of its "&" in the document's text
    bool Recursive;     // it leads back into an entity that is being expanded
};

// Reads the internal subset of the document type declaration that begins at Doctype in Text (UTF-8 or
// another ASCII-compatible encoding) for the general entities it declares, and follows every reference to
// them in the subset's attribute defaults and in the rest of the document (comments, CDATA sections and
// processing instructions expand nothing). None when every reference stays within the bounds, or when
// there is no subset.
std::optional<TEntityOverrun> FindEntityOverrun(std::string_view Text, std::size_t Doctype);

} // namespace xml
