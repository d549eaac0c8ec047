// The Linux side of the catalog: gettext of the C library, .mo files under share/locale.

#include "rtl/Translation.h"

#include "rtl/posix/ExecutableFolder.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <libintl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl {

namespace {

constexpr const char* Domain = "tavelko";

// The build tree keeps the catalogs in "locale" beside the program (make run, the tests); installed, they
// are in share/locale, found from the program's folder.
std::string CatalogFolder() {
    const std::string Folder = ExecutableFolder();
    if (Folder.empty())
        return TAVELKO_INSTALLED_LOCALE_FOLDER;
    struct stat Status {};
    if (stat((Folder + "locale").c_str(), &Status) == 0 && S_ISDIR(Status.st_mode))
        return Folder + "locale";
    return Folder + TAVELKO_LOCALE_FOLDER_FROM_PROGRAM;
}

bool IsCLocale(const char* Name) {
    return std::strcmp(Name, "C") == 0 || std::strcmp(Name, "POSIX") == 0 || std::strncmp(Name, "C.", 2) == 0;
}

// The categories of setlocale, LC_ALL aside; glibc's own six after POSIX's.
constexpr int kCategories[] = {LC_CTYPE,    LC_NUMERIC,   LC_TIME,        LC_COLLATE,
                               LC_MONETARY, LC_MESSAGES,  LC_PAPER,       LC_NAME,
                               LC_ADDRESS,  LC_TELEPHONE, LC_MEASUREMENT, LC_IDENTIFICATION};

// The locale that the environment names for messages, as setlocale reads it: the first that is set and
// not empty of LC_ALL, LC_MESSAGES and LANG; "C" when none is.
std::string NamedMessagesLocale() {
    for (const char* Name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* Value = std::getenv(Name); Value != nullptr && *Value != '\0') {
            return Value;
        }
    }
    return "C";
}

// Whether a LANGUAGE value lists a language: gettext passes over its empty elements, so ":" or "" is as if
// it were unset.
bool NamesALanguage(const char* List) {
    return std::strspn(List, ":") != std::strlen(List);
}

} // namespace

String Tr(const char* Id) {
    return Utf8ToString(dgettext(Domain, Id));
}

void ChooseLanguage() {
    if (std::setlocale(LC_ALL, "") == nullptr) {
        // One category whose locale is not installed (LC_TIME=en_DK.UTF-8 for ISO dates, LC_CTYPE=UTF-8 sent
        // by a terminal over ssh) fails the whole call and leaves every category "C": set each on its own.
        for (const int Category : kCategories) {
            std::setlocale(Category, "");
        }
    }
    bindtextdomain(Domain, CatalogFolder().c_str());
    bind_textdomain_codeset(Domain, "UTF-8");
    const char* Messages = std::setlocale(LC_MESSAGES, nullptr);
    std::string Named = Messages != nullptr ? Messages : "C";
    if (IsCLocale(Named.c_str())) {
        // Still "C": either the user asked for no language, or the locale named is not installed (LANG=
        // fr_FR.UTF-8 without fr_FR generated). The language named counts all the same; only C, POSIX or
        // C.<codeset> there means the ids.
        Named = NamedMessagesLocale();
        if (IsCLocale(Named.c_str()) ||
            // glibc ignores LANGUAGE while LC_MESSAGES is "C", not under C.UTF-8; where that is missing
            // too, the ids show.
            std::setlocale(LC_MESSAGES, "C.UTF-8") == nullptr) {
            // Without a language the ids show, whatever LANGUAGE says; glibc ignores it for "C" but not for
            // every "C.<codeset>".
            unsetenv("LANGUAGE");
            return;
        }
    }
    // The ids are Japanese: a language without a catalog of its own falls back to English, not to them.
    const char* Language = std::getenv("LANGUAGE");
    const std::string Chosen = Language != nullptr && NamesALanguage(Language) ? Language : Named;
    setenv("LANGUAGE", (Chosen + ":en").c_str(), 1);
}

} // namespace rtl
