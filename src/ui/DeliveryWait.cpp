#include "ui/DeliveryWait.h"

namespace ui {

TDeliveryWait::TDeliveryWait(TClock::time_point Start, std::chrono::milliseconds FirstWait,
                             std::chrono::milliseconds AfterNotReady, std::chrono::milliseconds MinTry)
    : FEnd(Start + FirstWait), FAfterNotReady(AfterNotReady), FMinTry(MinTry) {}

void TDeliveryWait::NotReady(TClock::time_point Now) {
    if (!FNotReadySeen) {
        FNotReadySeen = true;
        FEnd = Now + FAfterNotReady;
    }
}

std::optional<std::chrono::milliseconds> TDeliveryWait::NextTry(TClock::time_point Now) const {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(FEnd - Now);
    if (Left < FMinTry) {
        return std::nullopt;
    }
    return Left;
}

} // namespace ui
