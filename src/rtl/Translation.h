#pragma once
// The texts a user reads, in the user's language, from one gettext catalog (po/). A message's id is its
// Japanese text in UTF-8, so without a language (C) or under Japanese the id itself shows, as the program
// always showed it; the translations go beyond the Japanese-only texts of the original program. xgettext
// finds the ids as the first argument of Tr, TrFormat and TrNoop (po/POTFILES lists the files it scans).

#include "rtl/UString.h"

#include <initializer_list>

namespace rtl {

// Marks Id for the catalog and returns it unchanged, for tables whose texts are looked up where they are used.
constexpr const char* TrNoop(const char* Id) noexcept {
    return Id;
}

// The text of the message Id in the user's language; Id itself when the catalog has none for it.
String Tr(const char* Id);

// Pattern with each "%N$s" (N = 1 to 9) replaced by Args[N - 1] and "%%" by "%"; a placeholder without
// its argument, and every other character, stays as written.
String FormatText(StringView Pattern, std::initializer_list<StringView> Args);

// Tr(Id) formatted with Args: one message whose placeholders the translator may reorder ("%2$s ... %1$s").
String TrFormat(const char* Id, std::initializer_list<StringView> Args);

// Chooses the language of Tr from the user's settings and finds the catalog. Call once, first in main,
// before any thread starts (on Linux it sets the locale and LANGUAGE).
void ChooseLanguage();

} // namespace rtl
