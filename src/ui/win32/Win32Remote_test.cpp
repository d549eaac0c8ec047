#include "ui/win32/Win32Remote.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ui::win32 {
namespace {

TEST(Win32RemoteTest, OnlyOurRecordOfExactlyItsSizeAndAKnownVerbIsTaken) {
    struct Case {
        const char* Name;
        ULONG_PTR DataTag;
        DWORD Size;
        std::uint32_t RecordTag;
        std::uint32_t Verb;
        std::optional<TRemoteVerb> Expected;
        bool NoStruct = false; // WM_COPYDATA's lParam null, as any program may send it
    };
    const Case Cases[] = {
        {"next", kRemoteTag, 8, kRemoteTag, 0, TRemoteVerb::rvNext},
        {"show", kRemoteTag, 8, kRemoteTag, 3, TRemoteVerb::rvShow},
        {"another program's tag", kRemoteTag + 1, 8, kRemoteTag, 0, std::nullopt},
        {"a record with another tag", kRemoteTag, 8, kRemoteTag + 1, 0, std::nullopt},
        {"too short", kRemoteTag, 4, kRemoteTag, 0, std::nullopt},
        {"too long", kRemoteTag, 12, kRemoteTag, 0, std::nullopt},
        {"an unknown verb", kRemoteTag, 8, kRemoteTag, 4, std::nullopt},
        {"no record at all", kRemoteTag, 8, kRemoteTag, 0, std::nullopt, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        std::uint32_t Bytes[3] = {C.RecordTag, C.Verb, 0};
        const COPYDATASTRUCT Data{C.DataTag, C.Size, Bytes};
        EXPECT_EQ(ReadRemoteRecord(C.NoStruct ? nullptr : &Data), C.Expected);
    }
    const COPYDATASTRUCT NoBytes{kRemoteTag, 8, nullptr};
    EXPECT_EQ(ReadRemoteRecord(&NoBytes), std::nullopt);
}

} // namespace
} // namespace ui::win32
