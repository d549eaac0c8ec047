#include "ui/win32/Win32Remote.h"
#include "rtl/Translation.h"

#include <cstring>
#include <thread>

namespace ui::win32 {

std::optional<TRemoteVerb> ReadRemoteRecord(const COPYDATASTRUCT* Data) {
    if (Data == nullptr || Data->dwData != kRemoteTag || Data->cbData != sizeof(TRemoteRecord) ||
        Data->lpData == nullptr) {
        return std::nullopt;
    }
    TRemoteRecord Record;
    std::memcpy(&Record, Data->lpData, sizeof Record);
    if (Record.Tag != kRemoteTag || Record.Verb > static_cast<std::uint32_t>(TRemoteVerb::rvShow)) {
        return std::nullopt;
    }
    return static_cast<TRemoteVerb>(Record.Verb);
}

TDeliveryResult SendToRunningWindow(const TRemoteRequest& Request, TDeliveryWait& Wait) {
    using namespace std::chrono;
    TRemoteRecord Record;
    Record.Verb = static_cast<std::uint32_t>(Request.Verb);
    COPYDATASTRUCT Data{kRemoteTag, sizeof Record, &Record};
    // TRANSLATORS: why a verb did not reach the running copy: its window was not found.
    rtl::String Reason = rtl::Tr("ウィンドウが見つかりません");
    for (;;) {
        const std::optional<milliseconds> Try = Wait.NextTry(TDeliveryWait::TClock::now());
        if (!Try) {
            return {TDelivery::dlUnreachable, Reason};
        }
        // FindWindowW looks only at the top-level windows of this desktop, which lies in this session.
        if (HWND Target = ::FindWindowW(kFormClass, nullptr)) {
            DWORD Process = 0;
            ::GetWindowThreadProcessId(Target, &Process);
            if (Request.Verb == TRemoteVerb::rvShow) {
                // The foreground belongs to this start, which the user just made; handing it on lets the
                // running copy's window come to the front, which Windows refuses to a process in the
                // background.
                ::AllowSetForegroundWindow(Process);
            }
            DWORD_PTR Answer = rrIgnored;
            ::SetLastError(ERROR_SUCCESS);
            const auto Sent = steady_clock::now();
            if (::SendMessageTimeoutW(Target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&Data),
                                      SMTO_ABORTIFHUNG | SMTO_BLOCK, static_cast<UINT>(Try->count()),
                                      &Answer) == 0) {
                const DWORD Error = ::GetLastError();
                // The whole time ran out: the message waits in the copy's queue, which may still take it.
                // (A window that Windows finds hung fails at once, and is not sent the message at all.)
                if (Error == ERROR_TIMEOUT && steady_clock::now() - Sent >= *Try - milliseconds(50)) {
                    return {TDelivery::dlNoAnswer, {}};
                }
                // A copy with higher rights than this one lets WM_COPYDATA through Windows' message filter
                // (AllowFromLowerPrograms); a system that still refuses it leaves the copy as unreachable
                // as a hung one, and this start ends saying so rather than starting a second copy.
                return {TDelivery::dlUnreachable, Error == ERROR_ACCESS_DENIED
                                                      // TRANSLATORS: why a verb did not reach the running
                                                      // copy: it runs with higher rights.
                                                      ? rtl::Tr("より高い権限で動いています")
                                                      : rtl::Tr("応答がありません")};
            }
            switch (Answer) {
            case rrAccepted:
                return {TDelivery::dlDelivered, {}};
            case rrRefused:
                return {TDelivery::dlRefused, {}};
            case rrPresetUnknown:
                return {TDelivery::dlPresetUnknown, {}};
            case rrNotReady:
                Wait.NotReady(TDeliveryWait::TClock::now());
                // TRANSLATORS: why a verb did not reach the running copy: it is still starting.
                Reason = rtl::Tr("起動中です");
                break;
            default:
                return {TDelivery::dlUnreachable, rtl::Tr("応答がありません")};
            }
        }
        std::this_thread::sleep_for(milliseconds(50));
    }
}

} // namespace ui::win32
