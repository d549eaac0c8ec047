#include "ui/DeliveryWait.h"

#include <gtest/gtest.h>

namespace ui {
namespace {

using namespace std::chrono_literals;
using TClock = TDeliveryWait::TClock;

TEST(DeliveryWaitTest, FourSecondsUnlessTheCopyIsStartingThenSevenAfterItsFirstAnswer) {
    const TClock::time_point T0{};
    struct Case {
        const char* Name;
        std::optional<std::chrono::milliseconds> NotReadyAt; // none: never answers so
        std::optional<std::chrono::milliseconds> SecondNotReadyAt;
        std::chrono::milliseconds TryAt;
        std::optional<std::chrono::milliseconds> Try;
    };
    const Case Cases[] = {
        {"first try", std::nullopt, std::nullopt, 0ms, 4000ms},
        {"later try", std::nullopt, std::nullopt, 2500ms, 1500ms},
        {"last full try", std::nullopt, std::nullopt, 3500ms, 500ms},
        // A try with a moment left once reached the copy and gave up before it could answer.
        {"less than 500 ms left", std::nullopt, std::nullopt, 3501ms, std::nullopt},
        {"past the end", std::nullopt, std::nullopt, 5000ms, std::nullopt},
        {"not ready at once", 0ms, std::nullopt, 4000ms, 3000ms},
        {"not ready late", 3000ms, std::nullopt, 9000ms, 1000ms},
        {"only the first answer counts", 1000ms, 3000ms, 7500ms, 500ms},
        {"seven seconds after it", 1000ms, std::nullopt, 7600ms, std::nullopt},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TDeliveryWait Wait(T0, 4000ms, 7000ms, 500ms);
        if (C.NotReadyAt) {
            Wait.NotReady(T0 + *C.NotReadyAt);
        }
        if (C.SecondNotReadyAt) {
            Wait.NotReady(T0 + *C.SecondNotReadyAt);
        }
        EXPECT_EQ(Wait.NextTry(T0 + C.TryAt), C.Try);
    }
}

} // namespace
} // namespace ui
