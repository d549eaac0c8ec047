#include "os/ShellFolders.h"

#include "os/Directories.h"

#include <gtest/gtest.h>

namespace {

TEST(Win32ShellFolders, EveryKnownFolderIsAnExistingPathWithoutTrailingDelimiter) {
    const auto Folders = os::CreateSystemShellFolders();
    const auto Dirs = os::CreateSystemDirectories();
    for (const std::int32_t Csidl : {os::CsidlPersonal, os::CsidlAppData, os::CsidlLocalAppData,
                                     os::CsidlCommonAppData, os::CsidlMyPictures, os::CsidlCommonDocuments}) {
        SCOPED_TRACE(Csidl);
        const rtl::String Path = Folders->GetFolderPath(Csidl);
        ASSERT_GE(Path.size(), 3u);
        EXPECT_EQ(Path.substr(1, 2), u":\\");
        EXPECT_NE(Path.back(), u'\\');
        EXPECT_EQ(Path.find(u'\0'), rtl::String::npos);
        EXPECT_TRUE(Dirs->DirectoryExists(Path));
    }
}

TEST(Win32ShellFolders, RoamingAndLocalApplicationDataDiffer) {
    const auto Folders = os::CreateSystemShellFolders();
    EXPECT_NE(Folders->GetFolderPath(os::CsidlAppData), Folders->GetFolderPath(os::CsidlLocalAppData));
}

TEST(Win32ShellFolders, UnknownIdentifierGivesEmptyPath) {
    EXPECT_EQ(os::CreateSystemShellFolders()->GetFolderPath(0xFF), u"");
}

} // namespace
