// The module over the system's own services: the data folder lands below the XDG configuration folder.

#include "support/Orvin.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace support {
namespace {

namespace fs = std::filesystem;

TEST(OrvinSystemTest, PreparesTheFolderBelowTheUsersConfiguration) {
    char Template[] = "/tmp/orvin-system-XXXXXX";
    ASSERT_NE(::mkdtemp(Template), nullptr);
    const std::string Root = Template;
    const char* Old = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> Saved = Old ? std::optional<std::string>(Old) : std::nullopt;
    ::setenv("XDG_CONFIG_HOME", Root.c_str(), 1);

    EXPECT_TRUE(PrepareAppDataFolder(u"Tavelko", false));
    EXPECT_TRUE(fs::is_directory(Root + "/Orvin Project/Tavelko"));
    EXPECT_EQ(UserAppDataDir(), rtl::Utf8ToString(Root + "/Orvin Project/Tavelko/"));

    Saved ? ::setenv("XDG_CONFIG_HOME", Saved->c_str(), 1) : ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(Root);
}

// A new account whose home is named in bytes that are not UTF-8: the configuration folder is missing and
// is made, and the data folder lands below the home as it is named.
TEST(OrvinSystemTest, ANewAccountWithAHomeThatIsNotUtf8) {
    char Template[] = "/tmp/orvin-system-XXXXXX";
    ASSERT_NE(::mkdtemp(Template), nullptr);
    const std::string Home = std::string(Template) + "/\x83\x7A\x81\x5B\x83\x80"; // Shift_JIS
    fs::create_directory(Home);
    const auto Restore = [](const char* Name, const char* Old) {
        Old ? ::setenv(Name, Old, 1) : ::unsetenv(Name);
    };
    const char* OldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> SavedConfig =
        OldConfig ? std::optional<std::string>(OldConfig) : std::nullopt;
    const std::string SavedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", Home.c_str(), 1);

    EXPECT_TRUE(PrepareAppDataFolder(u"Tavelko", false));
    EXPECT_TRUE(fs::is_directory(Home + "/.config/Orvin Project/Tavelko"));
    EXPECT_EQ(fs::status(Home + "/.config").permissions(), fs::perms::owner_all);
    EXPECT_EQ(rtl::StringToPathBytes(UserAppDataDir()), Home + "/.config/Orvin Project/Tavelko/");

    Restore("XDG_CONFIG_HOME", SavedConfig ? SavedConfig->c_str() : nullptr);
    Restore("HOME", SavedHome.empty() ? nullptr : SavedHome.c_str());
    fs::remove_all(Template);
}

} // namespace
} // namespace support
