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

} // namespace
} // namespace support
