#include "rtl/Exceptions.h"
#include "rtl/win32/Handle.h"
#include "rtl/win32/WideString.h"
#include "xml/FileSystem.h"

#include "support/FileBytes.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace xml {
namespace {

namespace fs = std::filesystem;

// A fresh folder below the prefix's temp folder holding Config.xml, removed after each test.
class Win32FileSystemTest : public ::testing::Test {
public:
    void SetUp() override {
        wchar_t Temp[MAX_PATH] = {};
        ASSERT_NE(::GetTempPathW(MAX_PATH, Temp), 0u);
        FRoot = fs::path(Temp) / (L"tavelko-files-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(::GetTickCount64()));
        fs::create_directories(FRoot);
        FTarget = FRoot / L"Config.xml";
    }
    void TearDown() override {
        ::SetFileAttributesW(FTarget.c_str(), FILE_ATTRIBUTE_NORMAL);
        fs::remove_all(FRoot);
    }

    void Write(const std::string& Bytes) const { std::ofstream(FTarget, std::ios::binary) << Bytes; }
    // Every name in the folder, so that a stray temporary file shows.
    std::vector<std::wstring> Names() const {
        std::vector<std::wstring> Out;
        for (const auto& E : fs::directory_iterator(FRoot))
            Out.push_back(E.path().filename().wstring());
        std::sort(Out.begin(), Out.end());
        return Out;
    }
    rtl::String Target() const { return rtl::FromWide(FTarget.wstring()); }

    fs::path FRoot;
    fs::path FTarget;
    std::shared_ptr<IFileSystem> FFiles = NewFileSystem();
};

TEST_F(Win32FileSystemTest, SaveCreatesOrReplacesTheFileAndLeavesNothingElse) {
    FFiles->SaveFile(Target(), "first");
    EXPECT_EQ(testsupport::FileBytes(FTarget), "first");
    FFiles->SaveFile(Target(), "second, longer");
    EXPECT_EQ(testsupport::FileBytes(FTarget), "second, longer");
    FFiles->SaveFile(Target(), "");
    EXPECT_EQ(testsupport::FileBytes(FTarget), "");
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Config.xml"});
}

TEST_F(Win32FileSystemTest, ReplacedFileKeepsItsAttributes) {
    Write("old");
    ::SetFileAttributesW(FTarget.c_str(), FILE_ATTRIBUTE_HIDDEN);
    FFiles->SaveFile(Target(), "new");
    EXPECT_EQ(testsupport::FileBytes(FTarget), "new");
    EXPECT_NE(::GetFileAttributesW(FTarget.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(Win32FileSystemTest, FailedSaveKeepsTheOldFileAndRemovesTheTemporaryOne) {
    struct Case {
        const char* Name;
        std::function<rtl::THandle(Win32FileSystemTest&)> Arrange; // returns a handle kept during the save
    };
    const Case Cases[] = {
        {"target held open without sharing",
         [](Win32FileSystemTest& T) {
             T.Write("old");
             return rtl::THandle(::CreateFileW(T.FTarget.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                               FILE_ATTRIBUTE_NORMAL, nullptr));
         }},
        {"target is read-only",
         [](Win32FileSystemTest& T) {
             T.Write("old");
             ::SetFileAttributesW(T.FTarget.c_str(), FILE_ATTRIBUTE_READONLY);
             return rtl::THandle();
         }},
        {"a folder stands in the target's place",
         [](Win32FileSystemTest& T) {
             fs::create_directory(T.FTarget);
             return rtl::THandle();
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TearDown();
        SetUp();
        {
            const rtl::THandle Held = C.Arrange(*this);
            EXPECT_THROW(FFiles->SaveFile(Target(), "new"), rtl::EFileError);
        }
        EXPECT_EQ(Names(), std::vector<std::wstring>{L"Config.xml"});
        if (fs::is_regular_file(FTarget)) {
            EXPECT_EQ(testsupport::FileBytes(FTarget), "old");
        }
    }
}

TEST_F(Win32FileSystemTest, SaveIntoAMissingFolderFails) {
    const rtl::String Missing = rtl::FromWide((FRoot / L"absent" / L"Config.xml").wstring());
    EXPECT_THROW(FFiles->SaveFile(Missing, "x"), rtl::EFileError);
    EXPECT_TRUE(Names().empty());
}

TEST_F(Win32FileSystemTest, ReadGivesEveryByteAndFailsOnWhatIsNoFile) {
    std::string Bytes(200000, '\0');
    for (std::size_t I = 0; I < Bytes.size(); ++I)
        Bytes[I] = static_cast<char>(I * 7);
    Write(Bytes);
    EXPECT_EQ(FFiles->ReadFile(Target()), Bytes);
    EXPECT_TRUE(FFiles->FileExists(Target()));

    for (const fs::path& P : {FRoot / L"missing.xml", FRoot}) {
        SCOPED_TRACE(P.string());
        EXPECT_FALSE(FFiles->FileExists(rtl::FromWide(P.wstring())));
        EXPECT_THROW(FFiles->ReadFile(rtl::FromWide(P.wstring())), rtl::EFileError);
    }
}

TEST_F(Win32FileSystemTest, ErrorsNameTheFile) {
    try {
        FFiles->ReadFile(Target());
        FAIL() << "no error";
    } catch (const rtl::EFileError& E) {
        EXPECT_NE(E.Message().find(Target()), rtl::String::npos) << E.what();
    }
}

} // namespace
} // namespace xml
