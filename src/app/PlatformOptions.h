#pragma once
// The options a platform's users expect beside the program's own "/"-verbs.

#include <optional>

namespace app {

// Answers or translates the platform's own spelling of the first argument before anything starts. On
// Linux: --help and --version are answered on standard output (the exit code is returned), and --next,
// --preset1, --preset2 and --show become /Next, /Preset1, /Preset2 and /Show in argv. Windows has none.
std::optional<int> TakePlatformOptions(int argc, char** argv);

} // namespace app
