#pragma once
// A later start's request to the running copy's window: the record that WM_COPYDATA carries, and the
// sending side. The receiving side is the form window's OnCopyData.

#include "ui/DeliveryWait.h"
#include "ui/Types.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>

namespace ui::win32 {

// The window class of a form, by which a later start finds the running copy's window.
inline constexpr wchar_t kFormClass[] = L"TavelkoForm";

// COPYDATASTRUCT::dwData of our requests: "TVLK".
inline constexpr ULONG_PTR kRemoteTag = 0x4B4C5654;

// The record itself, of a fixed size; a receiver takes nothing but exactly this.
struct TRemoteRecord {
    std::uint32_t Tag = static_cast<std::uint32_t>(kRemoteTag);
    // A TRemoteVerb.
    std::uint32_t Verb = 0;
};
static_assert(sizeof(TRemoteRecord) == 8);

// What the running copy's window answers to WM_COPYDATA; 0 (what a window that does not know the record
// answers) means it was ignored.
enum TRemoteReply : LRESULT {
    rrIgnored = 0,
    rrAccepted = 1,
    rrRefused = 2,
    rrNotReady = 3,
    rrPresetUnknown = 4,
};

// The request in Data when it is one of ours (tag, size and verb all as they must be); none otherwise,
// also when there is no Data at all (a WM_COPYDATA whose lParam is null).
std::optional<TRemoteVerb> ReadRemoteRecord(const COPYDATASTRUCT* Data);

// Finds the running copy's form window on this desktop and sends it Request, as long as Wait allows; a
// window not there yet, or one that answers that it is still starting, is tried again.
TDeliveryResult SendToRunningWindow(const TRemoteRequest& Request, TDeliveryWait& Wait);

} // namespace ui::win32
