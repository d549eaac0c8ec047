// Files that a settings file must not be, met as the settings store meets them: where one exists it is
// loaded, else a new document is saved in its place. Each gives the error that the error box shows, and
// none crashes or hangs. The cases that need POSIX (a FIFO, a device) are in posix/PosixFileSystem_test.

#include "rtl/Exceptions.h"
#include "support/ScratchFolder.h"
#include "xml/FileSystem.h"
#include "xml/XMLDocument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace xml {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const fs::path& P, const std::string& Bytes) {
    std::ofstream(P, std::ios::binary) << Bytes;
}

// Count entities, each referring to the one before, and a document element that refers to the last.
std::string EntityChain(int Count) {
    std::string Text = "<!DOCTYPE r [\n<!ENTITY e0 \"x\">\n";
    for (int I = 1; I < Count; ++I) {
        Text += "<!ENTITY e" + std::to_string(I) + " \"&e" + std::to_string(I - 1) + ";\">\n";
    }
    return Text + "]>\n<r>&e" + std::to_string(Count - 1) + ";</r>\n";
}

struct THostileFile {
    const char* Name;
    std::function<void(const fs::path&)> Make;
    bool Exists; // what FileExists says, and so whether the store loads or saves
    // The error box's text for the file name F.
    std::function<rtl::String(const rtl::String& F)> Message;
};

std::ostream& operator<<(std::ostream& Out, const THostileFile& C) {
    return Out << C.Name;
}

const THostileFile HostileFiles[] = {
    {"EntityChain", // 818 KB; expat 2.5 overflows its stack expanding it
     [](const fs::path& P) { WriteBytes(P, EntityChain(30000)); }, true,
     [](const rtl::String&) -> rtl::String {
         return u"エンティティの展開が大きすぎます\r\n行: 30003\r\n<r>&e29999;</r>";
     }},
    {"EntityChainInUtf16WithoutMark", // what expat reads as UTF-16 must be checked as such
     [](const fs::path& P) {
         std::string Utf16;
         for (const char C : EntityChain(30000)) {
             Utf16 += C, Utf16 += '\0';
         }
         WriteBytes(P, Utf16);
     },
     true,
     [](const rtl::String&) -> rtl::String {
         return u"エンティティの展開が大きすぎます\r\n行: 30003\r\n<r>&e29999;</r>";
     }},
    {"HugeFile", [](const fs::path& P) { WriteBytes(P, ""), fs::resize_file(P, MaxFileBytes + 1); }, true,
     [](const rtl::String& F) {
         return u"ファイルを読み込めません \"" + F + u"\": 16 MiB を超えるファイルは読み込みません";
     }},
    {"FolderInPlaceOfTheFile", [](const fs::path& P) { fs::create_directory(P); }, false,
     [](const rtl::String& F) {
         return u"ファイルを置き換えられません \"" + F + u"\": 通常のファイルではありません";
     }},
};

class HostileFile : public testing::TestWithParam<THostileFile> {
protected:
    testsupport::TScratchFolder FScratch{"tavelko-hostile"};
    fs::path FDir = FScratch.Path();
};

TEST_P(HostileFile, GivesTheErrorOfTheBox) {
    const THostileFile& C = GetParam();
    const fs::path Path = FDir / "Config.xml";
    C.Make(Path);
    const rtl::String F = Path.u16string();
    const auto Files = NewFileSystem();
    ASSERT_EQ(Files->FileExists(F), C.Exists);
    auto Doc = NewXMLDocument(Files);
    Doc->SetActive(true);
    try {
        if (C.Exists) {
            Doc->LoadFromFile(F);
        } else {
            Doc->AddChild(u"root");
            Doc->SaveToFile(F);
        }
        ADD_FAILURE() << "no error";
    } catch (const rtl::Exception& E) {
        EXPECT_EQ(rtl::StringToUtf8(E.Message()), rtl::StringToUtf8(C.Message(F)));
    }
}

INSTANTIATE_TEST_SUITE_P(XMLHostileFiles, HostileFile, testing::ValuesIn(HostileFiles),
                         [](const auto& Info) { return std::string(Info.param.Name); });

} // namespace
} // namespace xml
