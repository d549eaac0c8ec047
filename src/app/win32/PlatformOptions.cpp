#include "app/PlatformOptions.h"

namespace app {

std::optional<int> TakePlatformOptions(int, char**) {
    // Windows programs take "/" switches only.
    return std::nullopt;
}

} // namespace app
