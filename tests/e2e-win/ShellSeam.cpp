// Linked into a test copy of Tavelko.exe, between the program and the notification area:
// - while the file named by TAVELKO_E2E_NO_SHELL exists, every call fails, as at log-on when the program
//   starts before Explorer; once the test removes it, calls reach the real shell;
// - while the file named by TAVELKO_E2E_SHELL_THROWS exists, every call throws, as a fault in the
//   backend's own code would while the message loop dispatches;
// - when TAVELKO_E2E_SHELL_LOG names a file, each call is written to it as one line: the request, the
//   width of the picture handed over (0 for none) and whether the call succeeded, e.g. "MODIFY 24 1".

#include "ui/win32/Win32TrayIcon.h"

#include "SeamMarker.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

long PictureWidth(HICON Icon) {
    ICONINFO Info{};
    if (Icon == nullptr || !::GetIconInfo(Icon, &Info)) {
        return 0;
    }
    BITMAP Bitmap{};
    ::GetObjectW(Info.hbmColor != nullptr ? Info.hbmColor : Info.hbmMask, sizeof Bitmap, &Bitmap);
    ::DeleteObject(Info.hbmColor);
    ::DeleteObject(Info.hbmMask);
    return Bitmap.bmWidth;
}

void Log(DWORD Message, const NOTIFYICONDATAW& Data, BOOL Result) {
    const char* Name = std::getenv("TAVELKO_E2E_SHELL_LOG");
    if (Name == nullptr) {
        return;
    }
    static const char* const Requests[] = {"ADD", "MODIFY", "DELETE", "SETFOCUS", "SETVERSION"};
    if (std::FILE* File = std::fopen(Name, "ab")) {
        std::fprintf(File, "%s %ld %d\n", Message < 5 ? Requests[Message] : "?",
                     (Data.uFlags & NIF_ICON) != 0 ? PictureWidth(Data.hIcon) : 0L, Result != FALSE ? 1 : 0);
        std::fclose(File);
    }
}

const bool ShellSeamInstalled = [] {
    ui::win32::SetShellNotifyIcon([](DWORD Message, NOTIFYICONDATAW* Data) -> BOOL {
        if (Marked("TAVELKO_E2E_SHELL_THROWS")) {
            throw std::runtime_error("notification area out of order");
        }
        const BOOL Result = Marked("TAVELKO_E2E_NO_SHELL") ? FALSE : ::Shell_NotifyIconW(Message, Data);
        Log(Message, *Data, Result);
        return Result;
    });
    return true;
}();

} // namespace
