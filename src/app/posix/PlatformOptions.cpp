#include "app/PlatformOptions.h"

#include "rtl/Translation.h"

#include <cstdio>
#include <cstring>

namespace app {

namespace {

// Unlike the window's texts, whose ids are Japanese, this text's id is English, as the manual page is;
// po/ja.po carries its Japanese.
const char* const kUsage =
    // TRANSLATORS: the text of "tavelko --help". The options and verbs (/T, /Next, --next...) stay as
    // they are.
    rtl::TrNoop("Usage: tavelko [/T | /Next | /Preset1 | /Preset2 | /Show]\n"
                "Sets the mouse-pointer speed; one copy runs per session.\n"
                "\n"
                "  /T                   start hidden in the tray (a running copy is left alone)\n"
                "  /Next, --next        move to the next speed slot (current, preset 1, preset 2)\n"
                "  /Preset1, --preset1  apply preset 1\n"
                "  /Preset2, --preset2  apply preset 2\n"
                "  /Show, --show        show the window\n"
                "  --help               print this text\n"
                "  --version            print the version\n"
                "\n"
                "A verb goes to the running copy; without one, the program starts in the tray (/Show: with\n"
                "its window) and then does it. Without a verb, a running copy shows its window.\n"
                "A later start waits up to 4 s for the running copy's answer; one still starting is waited\n"
                "for until 7 s after it first says so. Exit code 0 when the verb was done; 1 when the\n"
                "running copy cannot be reached or refuses (it shows a message box); 2 when the verb was\n"
                "sent but no answer came in time, so the running copy may still do it.\n");

} // namespace

std::optional<int> TakePlatformOptions(int argc, char** argv) {
    if (argc < 2) {
        return std::nullopt;
    }
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(rtl::StringToUtf8(rtl::Tr(kUsage)).c_str(), stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("tavelko %s\n", TAVELKO_VERSION);
        return 0;
    }
    static const struct {
        const char* Option;
        char Verb[10];
    } Options[] = {
        {"--next", "/Next"}, {"--preset1", "/Preset1"}, {"--preset2", "/Preset2"}, {"--show", "/Show"}};
    for (const auto& O : Options) {
        if (std::strcmp(argv[1], O.Option) == 0) {
            argv[1] = const_cast<char*>(O.Verb);
        }
    }
    return std::nullopt;
}

} // namespace app
