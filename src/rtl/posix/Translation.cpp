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

} // namespace

String Tr(const char* Id) {
    return Utf8ToString(dgettext(Domain, Id));
}

void ChooseLanguage() {
    std::setlocale(LC_ALL, "");
    bindtextdomain(Domain, CatalogFolder().c_str());
    bind_textdomain_codeset(Domain, "UTF-8");
    const char* Messages = std::setlocale(LC_MESSAGES, nullptr);
    if (Messages == nullptr || IsCLocale(Messages)) {
        // Without a language the ids show, whatever LANGUAGE says; glibc ignores it for "C" but not for
        // every "C.<codeset>".
        unsetenv("LANGUAGE");
        return;
    }
    // The ids are Japanese: a language without a catalog of its own falls back to English, not to them.
    const char* Language = std::getenv("LANGUAGE");
    const std::string Chosen = Language != nullptr && *Language != '\0' ? Language : Messages;
    setenv("LANGUAGE", (Chosen + ":en").c_str(), 1);
}

} // namespace rtl
