// The module over the system's own services: the data folder lands below the XDG configuration folder.

#include "support/Orvin.h"
#include "support/ScopedEnvironment.h"
#include "support/ScratchFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace support {
namespace {

namespace fs = std::filesystem;

TEST(OrvinSystemTest, PreparesTheFolderBelowTheUsersConfiguration) {
    const testsupport::TScratchFolder Scratch("orvin-system");
    const std::string Root = Scratch.Path().string();
    testsupport::TScopedEnvironment Env;
    Env.Set("XDG_CONFIG_HOME", Root);

    EXPECT_TRUE(PrepareAppDataFolder(u"Tavelko", false));
    EXPECT_TRUE(fs::is_directory(Root + "/Orvin Project/Tavelko"));
    EXPECT_EQ(UserAppDataDir(), rtl::Utf8ToString(Root + "/Orvin Project/Tavelko/"));
}

// A new account whose home is named in bytes that are not UTF-8: the configuration folder is missing and
// is made, and the data folder lands below the home as it is named.
TEST(OrvinSystemTest, ANewAccountWithAHomeThatIsNotUtf8) {
    const testsupport::TScratchFolder Scratch("orvin-system");
    const std::string Home = Scratch.Path().string() + "/\x83\x7A\x81\x5B\x83\x80"; // Shift_JIS
    fs::create_directory(Home);
    testsupport::TScopedEnvironment Env;
    Env.Set("XDG_CONFIG_HOME", std::nullopt);
    Env.Set("HOME", Home);

    EXPECT_TRUE(PrepareAppDataFolder(u"Tavelko", false));
    EXPECT_TRUE(fs::is_directory(Home + "/.config/Orvin Project/Tavelko"));
    EXPECT_EQ(fs::status(Home + "/.config").permissions(), fs::perms::owner_all);
    EXPECT_EQ(rtl::StringToPathBytes(UserAppDataDir()), Home + "/.config/Orvin Project/Tavelko/");
}

} // namespace
} // namespace support
