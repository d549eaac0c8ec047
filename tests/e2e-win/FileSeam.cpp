// Linked into the test copy of Tavelko.exe, between the program and its file calls: while the file named by
// TAVELKO_E2E_CUT_SAVE exists, a save's replace moves the old Config.xml to its backup name, its first step,
// and the process ends right there, as when it is killed or the power fails half-way through the replace.

#include "xml/win32/Win32FileCalls.h"

#include "SeamMarker.h"

#include <windows.h>

#include <cstdlib>
#include <memory>

namespace {

class TCutOffCalls final : public xml::TWin32FileCalls {
public:
    BOOL Replace(const wchar_t* Replaced, const wchar_t* Replacement, const wchar_t* Backup,
                 DWORD Flags) override {
        if (Marked("TAVELKO_E2E_CUT_SAVE")) {
            ::MoveFileExW(Replaced, Backup, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
            ::TerminateProcess(::GetCurrentProcess(), 9);
        }
        return TWin32FileCalls::Replace(Replaced, Replacement, Backup, Flags);
    }
};

const bool CutOffCallsInstalled = [] {
    xml::SetFileCalls(std::make_shared<TCutOffCalls>());
    return true;
}();

} // namespace
