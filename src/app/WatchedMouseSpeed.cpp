#include "app/WatchedMouseSpeed.h"

namespace app {

void TWatchedMouseSpeed::SetSpeed(std::int32_t Speed) {
    // A speed the system refused still ends a move to another slot, which watchers must see.
    struct TTell {
        const std::function<void()>& Handler;
        ~TTell() {
            if (Handler) {
                Handler();
            }
        }
    } Tell{OnApplied};
    FSystem.SetSpeed(Speed);
    FLastApplied = Speed;
}

} // namespace app
