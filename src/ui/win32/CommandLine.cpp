#include "ui/win32/CommandLine.h"

namespace ui::win32 {

std::vector<rtl::String> SplitCommandLine(rtl::StringView CommandLine) {
    std::vector<rtl::String> Words;
    std::size_t I = 0;
    const std::size_t End = CommandLine.size();
    for (;;) {
        while (I < End && CommandLine[I] <= u' ') {
            ++I;
        }
        if (I == End) {
            return Words;
        }
        rtl::String Word;
        while (I < End && CommandLine[I] > u' ') {
            if (CommandLine[I] == u'"') {
                const std::size_t Close = CommandLine.find(u'"', I + 1);
                const std::size_t Stop = Close == rtl::StringView::npos ? End : Close;
                Word.append(CommandLine.substr(I + 1, Stop - I - 1));
                I = Stop == End ? End : Stop + 1;
            } else {
                Word.push_back(CommandLine[I++]);
            }
        }
        Words.push_back(std::move(Word));
    }
}

} // namespace ui::win32
