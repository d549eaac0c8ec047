#include "rtl/Exceptions.h"
#include "rtl/win32/Handle.h"
#include "rtl/win32/WideString.h"
#include "settings/XMLIniFiles.h"
#include "xml/FileSystem.h"
#include "xml/win32/Win32FileCalls.h"

#include "support/FileBytes.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

namespace xml {
namespace {

namespace fs = std::filesystem;

// The old file's name during a replace, beside it.
constexpr std::wstring_view BackupLeaf = L"~tvbak.tmp";

// The calls a fault can hit. Open is the read's; Move puts the new file in place, MoveBack the backup of a
// replace that stopped half-way.
enum class TCall { Open, Attributes, Replace, Move, MoveBack };

const char* CallName(TCall Call) {
    constexpr const char* Names[] = {"Open", "Attributes", "Replace", "Move", "MoveBack"};
    return Names[static_cast<int>(Call)];
}

// Call fails with Error, from its first call until ForMs milliseconds later; INFINITE for good.
struct TFault {
    TCall Call;
    DWORD Error;
    DWORD ForMs = INFINITE;
    ULONGLONG Since = 0; // the first failing call's tick, kept by the calls
};

// What a process that ends half-way through a call leaves: nothing after it runs.
struct TProcessEnds {};

// The real calls, except where a fault hits. A replace that fails with ERROR_UNABLE_TO_MOVE_REPLACEMENT_2
// has moved the old file to the backup name first, as Windows does; with CutReplace the process ends right
// after that move. Every name handed over is kept.
class TFaultyCalls final : public TWin32FileCalls {
public:
    std::vector<TFault> Faults;
    std::vector<std::wstring> Names;
    int Failures = 0;
    bool CutReplace = false;

    HANDLE Create(const wchar_t* Name, DWORD Access, DWORD Share, DWORD Disposition) override {
        Names.push_back(Name);
        if (Access == GENERIC_READ && Fails(TCall::Open))
            return INVALID_HANDLE_VALUE;
        return TWin32FileCalls::Create(Name, Access, Share, Disposition);
    }
    DWORD Attributes(const wchar_t* Name) override {
        Names.push_back(Name);
        return Fails(TCall::Attributes) ? INVALID_FILE_ATTRIBUTES : TWin32FileCalls::Attributes(Name);
    }
    BOOL Replace(const wchar_t* Replaced, const wchar_t* Replacement, const wchar_t* Backup,
                 DWORD Flags) override {
        Names.insert(Names.end(), {Replaced, Replacement, Backup});
        if (CutReplace) {
            ::MoveFileExW(Replaced, Backup, MOVEFILE_REPLACE_EXISTING);
            throw TProcessEnds{};
        }
        if (Fails(TCall::Replace)) {
            const DWORD Error = ::GetLastError();
            if (Error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
                ::MoveFileExW(Replaced, Backup, 0);
            ::SetLastError(Error);
            return FALSE;
        }
        return TWin32FileCalls::Replace(Replaced, Replacement, Backup, Flags);
    }
    BOOL Move(const wchar_t* From, const wchar_t* To, DWORD Flags) override {
        Names.insert(Names.end(), {From, To});
        if (Fails(std::wstring_view(From).ends_with(BackupLeaf) ? TCall::MoveBack : TCall::Move))
            return FALSE;
        return TWin32FileCalls::Move(From, To, Flags);
    }

private:
    bool Fails(TCall Call) {
        for (TFault& F : Faults) {
            if (F.Call != Call)
                continue;
            const ULONGLONG Now = ::GetTickCount64();
            if (F.Since == 0)
                F.Since = Now;
            if (F.ForMs == INFINITE || Now - F.Since < F.ForMs) {
                ++Failures;
                ::SetLastError(F.Error);
                return true;
            }
        }
        return false;
    }
};

// A fresh folder below the prefix's temp folder holding Config.xml, removed after each test.
class Win32FileSystemTest : public ::testing::Test {
public:
    void SetUp() override {
        FScratch.emplace("tavelko-files");
        FRoot = FScratch->Path();
        FTarget = FRoot / L"Config.xml";
    }
    void TearDown() override {
        // A read-only file would stay behind.
        ::SetFileAttributesW(FTarget.c_str(), FILE_ATTRIBUTE_NORMAL);
        FScratch.reset();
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
    // A new folder and new calls, for the next case of a table.
    void Fresh() {
        TearDown();
        SetUp();
        FCalls = std::make_shared<TFaultyCalls>();
        FFaulty = NewWin32FileSystem(FCalls);
    }

    std::optional<testsupport::TScratchFolder> FScratch;
    fs::path FRoot;
    fs::path FTarget;
    std::shared_ptr<IFileSystem> FFiles = NewFileSystem();
    std::shared_ptr<TFaultyCalls> FCalls = std::make_shared<TFaultyCalls>();
    std::shared_ptr<IFileSystem> FFaulty = NewWin32FileSystem(FCalls);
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

TEST_F(Win32FileSystemTest, PassingSharingErrorsAreWaitedOutAndLastingOnesFailCleanly) {
    struct Case {
        TCall Call; // Open is a read, the others a save
        DWORD Error;
        bool OldFile;
    };
    const Case Cases[] = {
        {TCall::Open, ERROR_SHARING_VIOLATION, true},
        {TCall::Open, ERROR_LOCK_VIOLATION, true},
        {TCall::Attributes, ERROR_SHARING_VIOLATION, true},
        {TCall::Replace, ERROR_SHARING_VIOLATION, true},
        {TCall::Replace, ERROR_LOCK_VIOLATION, true},
        {TCall::Replace, ERROR_UNABLE_TO_REMOVE_REPLACED, true},
        {TCall::Replace, ERROR_UNABLE_TO_MOVE_REPLACEMENT, true},
        {TCall::Move, ERROR_SHARING_VIOLATION, false},
    };
    for (const DWORD ForMs : {DWORD{200}, DWORD{INFINITE}}) {
        for (const Case& C : Cases) {
            const bool Clears = ForMs != INFINITE;
            SCOPED_TRACE(std::string(CallName(C.Call)) + " fails with " + std::to_string(C.Error) +
                         (Clears ? " for 200 ms" : " for good"));
            Fresh();
            if (C.OldFile)
                Write("old");
            FCalls->Faults = {{C.Call, C.Error, ForMs}};
            const bool Reading = C.Call == TCall::Open;
            try {
                if (Reading)
                    EXPECT_EQ(FFaulty->ReadFile(Target()), "old");
                else
                    FFaulty->SaveFile(Target(), "new");
                EXPECT_TRUE(Clears) << "no error";
            } catch (const rtl::EFileError& E) {
                EXPECT_FALSE(Clears) << E.what();
            }
            EXPECT_GT(FCalls->Failures, 1) << "not tried again";
            if (!C.OldFile && !Clears) {
                EXPECT_TRUE(Names().empty());
                continue;
            }
            EXPECT_EQ(Names(), std::vector<std::wstring>{L"Config.xml"});
            EXPECT_EQ(testsupport::FileBytes(FTarget), Reading || !Clears ? "old" : "new");
        }
    }
}

TEST_F(Win32FileSystemTest, AFileThatAnotherProgramHoldsIsWaitedForOrShared) {
    struct Case {
        const char* Name;
        DWORD Access, Share;
        bool Released; // after 200 ms, else held throughout
        bool Save;
    };
    const DWORD All = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const Case Cases[] = {
        {"held unshared for a moment, then read", GENERIC_READ, 0, true, false},
        {"held unshared for a moment, then saved", GENERIC_READ, 0, true, true},
        {"held for writing and deleting, shared, then read", GENERIC_WRITE | DELETE, All, false, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Fresh();
        Write("old");
        rtl::THandle Held(::CreateFileW(FTarget.c_str(), C.Access, C.Share, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(Held.Valid());
        std::thread Release([&] {
            if (C.Released) {
                ::Sleep(200);
                Held.Reset();
            }
        });
        if (C.Save) {
            EXPECT_NO_THROW(FFiles->SaveFile(Target(), "new"));
        } else {
            std::string Read;
            EXPECT_NO_THROW(Read = FFiles->ReadFile(Target()));
            EXPECT_EQ(Read, "old");
        }
        Release.join();
        Held.Reset();
        EXPECT_EQ(testsupport::FileBytes(FTarget), C.Save ? "new" : "old");
        EXPECT_EQ(Names(), std::vector<std::wstring>{L"Config.xml"});
    }
}

TEST_F(Win32FileSystemTest, AReplaceThatStopsHalfWayNeverDeletesTheLastCopy) {
    // The replace leaves the old file under the backup name; then the moves that mend it fail or not.
    struct Case {
        const char* Name;
        std::vector<TFault> MoveFaults;
        const char* Saved; // what Config.xml holds afterwards; null when it is gone and both copies stay
    };
    const Case Cases[] = {
        {"the old file goes back", {}, "old"},
        {"the old file cannot go back, so the new one takes its place",
         {{TCall::MoveBack, ERROR_ACCESS_DENIED}},
         "new"},
        {"neither can move",
         {{TCall::MoveBack, ERROR_ACCESS_DENIED}, {TCall::Move, ERROR_ACCESS_DENIED}},
         nullptr},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Fresh();
        Write("old");
        FCalls->Faults = C.MoveFaults;
        FCalls->Faults.push_back({TCall::Replace, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2});
        const bool Done = C.Saved != nullptr && std::string(C.Saved) == "new";
        rtl::String Message;
        try {
            FFaulty->SaveFile(Target(), "new");
        } catch (const rtl::EFileError& E) {
            Message = E.Message();
        }
        EXPECT_EQ(Message.empty(), Done) << rtl::StringToUtf8(Message);
        if (C.Saved != nullptr) {
            EXPECT_EQ(Names(), std::vector<std::wstring>{L"Config.xml"});
            EXPECT_EQ(testsupport::FileBytes(FTarget), C.Saved);
            continue;
        }
        // Both versions are still there, and the message says where.
        std::vector<std::string> Kept;
        for (const std::wstring& Name : Names()) {
            Kept.push_back(testsupport::FileBytes(FRoot / Name));
            EXPECT_NE(Message.find(rtl::FromWide((FRoot / Name).wstring())), rtl::String::npos)
                << rtl::StringToUtf8(Message);
        }
        std::sort(Kept.begin(), Kept.end());
        EXPECT_EQ(Kept, (std::vector<std::string>{"new", "old"}));
    }
}

// Held at log-on by a scanner or a sync client for longer than a save waits: a read that was given a
// longer wait gets the file.
TEST_F(Win32FileSystemTest, AReadWaitsAsLongAsItsFileSystemWasMadeTo) {
    for (const bool Longer : {false, true}) {
        SCOPED_TRACE(Longer ? "a wait of 5 s" : "the default wait");
        Fresh();
        Write("old");
        const auto Files = Longer ? NewFileSystem(std::chrono::seconds(5)) : NewFileSystem();
        rtl::THandle Held(::CreateFileW(FTarget.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(Held.Valid());
        std::thread Release([&] {
            ::Sleep(2000);
            Held.Reset();
        });
        if (Longer)
            EXPECT_EQ(Files->ReadFile(Target()), "old");
        else
            EXPECT_THROW(Files->ReadFile(Target()), rtl::EFileError);
        Release.join();
    }
}

// A save ended between the replace's two moves (the process killed, the power cut) leaves the old file
// under the backup name and the new one, flushed, under its temporary name. The next open brings one back:
// the new one, waited for as long as the open's reads wait, or the old one once the new one is gone. A new
// one that is there but will not move keeps both, so that the old one cannot win over it.
TEST_F(Win32FileSystemTest, TheOpenAfterACutOffReplaceBringsBackTheNewOrTheOldFile) {
    const std::string Old = "<root><Set1>1</Set1></root>";
    const std::string New = "<root><Set1>2</Set1></root>";
    constexpr std::chrono::milliseconds StartWait{5000};
    struct Case {
        const char* Name;
        std::function<void(Win32FileSystemTest&)> Then; // what happens to the two copies before the open
        std::vector<TFault> Faults;                     // of the open's moves
        std::chrono::milliseconds Wait;                 // of the open's file system
        const std::string* Opened;                      // none: the open fails and keeps both copies
    };
    const Case Cases[] = {
        {"the new file takes the name", {}, {}, DefaultBusyFileWait, &New},
        {"the new file is gone, the old one comes back",
         [](Win32FileSystemTest& T) {
             for (const std::wstring& Name : T.Names())
                 if (Name.ends_with(L".tmp") && Name != BackupLeaf)
                     fs::remove(T.FRoot / Name);
         },
         {},
         DefaultBusyFileWait,
         &Old},
        // A scanner at log-on holds the flushed new file.
        {"the new file held for 2 s, an open that waits 5 s",
         {},
         {{TCall::Move, ERROR_SHARING_VIOLATION, 2000}},
         StartWait,
         &New},
        {"the new file held for longer than the open waits",
         {},
         {{TCall::Move, ERROR_SHARING_VIOLATION, 2000}},
         DefaultBusyFileWait,
         nullptr},
        {"the new file cannot move", {}, {{TCall::Move, ERROR_ACCESS_DENIED}}, StartWait, nullptr},
        {"neither can move",
         {},
         {{TCall::Move, ERROR_ACCESS_DENIED}, {TCall::MoveBack, ERROR_ACCESS_DENIED}},
         DefaultBusyFileWait,
         nullptr},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Fresh();
        Write(Old);
        FCalls->CutReplace = true;
        EXPECT_THROW(FFaulty->SaveFile(Target(), New), TProcessEnds);
        ASSERT_FALSE(fs::exists(FTarget));
        ASSERT_EQ(Names().size(), 2U) << "the backup and the new file";
        EXPECT_EQ(testsupport::FileBytes(FRoot / BackupLeaf), Old);
        if (C.Then)
            C.Then(*this);

        auto Calls = std::make_shared<TFaultyCalls>();
        Calls->Faults = C.Faults;
        const auto Opening = NewWin32FileSystem(Calls, C.Wait);
        if (C.Opened == nullptr) {
            const std::vector<std::wstring> Before = Names();
            EXPECT_THROW(settings::TXMLIniFile(Target(), Opening), rtl::EFileError);
            EXPECT_EQ(Names(), Before) << "no new file over the name, no copy removed";
            EXPECT_EQ(testsupport::FileBytes(FRoot / BackupLeaf), Old);
            continue;
        }
        settings::TXMLIniFile Store(Target(), Opening);
        EXPECT_EQ(Store.ReadInteger(u"Set1", 0), *C.Opened == New ? 2 : 1);
        EXPECT_EQ(Names(), std::vector<std::wstring>{L"Config.xml"});
    }
}

// A temporary file older than the backup's content was left by a save that failed before its replace: it
// holds nothing newer than the backup, which comes back, and it goes.
TEST_F(Win32FileSystemTest, ATemporaryFileOlderThanTheBackupNeverWinsOverIt) {
    const std::string Old = "<root><Set1>1</Set1></root>";
    const std::string New = "<root><Set1>2</Set1></root>";
    Write(Old);
    FCalls->CutReplace = true;
    EXPECT_THROW(FFaulty->SaveFile(Target(), New), TProcessEnds);
    std::wstring Temp;
    for (const std::wstring& Name : Names())
        if (Name != BackupLeaf)
            Temp = Name;
    ASSERT_FALSE(Temp.empty());
    fs::last_write_time(FRoot / Temp, fs::last_write_time(FRoot / BackupLeaf) - std::chrono::hours(1));

    settings::TXMLIniFile Store(Target(), NewFileSystem());
    EXPECT_EQ(Store.ReadInteger(u"Set1", 0), 1);
    EXPECT_EQ(Names(), std::vector<std::wstring>{L"Config.xml"});
}

// Config.bak is the user's: a copy of the presets kept by hand, or one that earlier versions left. Opens
// and saves never remove it, and a Config.xml deleted to start afresh stays gone: the open gives empty
// presets, not the copy.
TEST_F(Win32FileSystemTest, AUsersConfigBakIsNeverRemovedNorBroughtBack) {
    const std::string Kept = "<root><Set><Set1>7</Set1></Set></root>";
    std::ofstream(FRoot / L"Config.bak", std::ios::binary) << Kept;
    Write("<root><Set><Set1>3</Set1></Set></root>");
    {
        settings::TXMLIniFile Store(Target(), NewFileSystem());
        ASSERT_TRUE(Store.OpenNode(u"Set", true));
        EXPECT_EQ(Store.ReadInteger(u"Set1", 0), 3);
        Store.WriteInteger(u"Set1", 4);
        Store.UpdateFile();
        Store.WriteInteger(u"Set1", 5);
        Store.UpdateFile();
    }
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Config.bak", L"Config.xml"}));
    EXPECT_EQ(testsupport::FileBytes(FRoot / L"Config.bak"), Kept);

    fs::remove(FTarget);
    {
        const settings::TXMLIniFile Store(Target(), NewFileSystem());
        EXPECT_FALSE(Store.NodeExists(u"Set"));
    }
    EXPECT_EQ(testsupport::FileBytes(FTarget).find("Set"), std::string::npos) << "a new file, of no presets";
    EXPECT_EQ(Names(), (std::vector<std::wstring>{L"Config.bak", L"Config.xml"}));
    EXPECT_EQ(testsupport::FileBytes(FRoot / L"Config.bak"), Kept);
}

// Our temporary files have a name of their own; a stale one goes at the next open, as does the backup of a
// replace that was done, while anyone else's files and ours in use stay.
TEST_F(Win32FileSystemTest, TheOpenRemovesOurStaleFilesAndNoOneElses) {
    for (const bool FilePresent : {true, false}) {
        SCOPED_TRACE(FilePresent ? "beside the file" : "without the file");
        Fresh();
        if (FilePresent)
            Write("<root/>");
        const std::vector<std::wstring> Others = {L"Config.bak",  L"Other.bak",  L"other.tmp",   L"~tv12.tmp",
                                                  L"~tvabcd.tmp", L"~tvxyz.tmp", L"~WRL0001.tmp"};
        for (const std::wstring& Name : Others)
            std::ofstream(FRoot / Name) << "theirs";
        for (const wchar_t* Name : {L"~tv0a1.tmp", L"~tv0a2.tmp"})
            std::ofstream(FRoot / Name) << "ours";
        if (FilePresent)
            std::ofstream(FRoot / BackupLeaf) << "the old file";
        const rtl::THandle InUse(::CreateFileW((FRoot / L"~tv0a2.tmp").c_str(), GENERIC_READ, 0, nullptr,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(InUse.Valid());

        FFiles->Recover(Target());
        std::vector<std::wstring> Expected = Others;
        Expected.push_back(L"~tv0a2.tmp");
        if (FilePresent)
            Expected.push_back(L"Config.xml");
        std::sort(Expected.begin(), Expected.end());
        EXPECT_EQ(Names(), Expected);
    }
}

TEST_F(Win32FileSystemTest, OnlyAMissingFileOrFolderCountsAsMissing) {
    const std::string Presets =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root><Set><Set1>7</Set1></Set></root>\n";
    const struct {
        DWORD Error;
        bool Missing;
    } Cases[] = {
        {ERROR_FILE_NOT_FOUND, true}, {ERROR_PATH_NOT_FOUND, true},   {ERROR_ACCESS_DENIED, false},
        {ERROR_BAD_NETPATH, false},   {ERROR_NETNAME_DELETED, false}, {ERROR_NOT_READY, false},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE("attribute query fails with " + std::to_string(C.Error));
        Fresh();
        Write(Presets);
        FCalls->Faults = {{TCall::Attributes, C.Error}};
        if (C.Missing) {
            EXPECT_FALSE(FFaulty->FileExists(Target()));
            continue;
        }
        EXPECT_THROW(FFaulty->FileExists(Target()), rtl::EFileError);
        // The store neither takes the file for missing nor writes a new document over it.
        EXPECT_THROW(settings::TXMLIniFile(Target(), FFaulty), rtl::EFileError);
        EXPECT_THROW(FFaulty->SaveFile(Target(), "new"), rtl::EFileError);
        EXPECT_EQ(testsupport::FileBytes(FTarget), Presets);
        EXPECT_EQ(Names(), std::vector<std::wstring>{L"Config.xml"});
    }
}

TEST_F(Win32FileSystemTest, EveryNameASaveUsesFitsWhereTheFileFits) {
    // The file's path is MAX_PATH - 1 characters long, the most that Windows takes in the short form. Wine
    // takes any length, so the names the calls are given are measured instead.
    const struct {
        const wchar_t* Leaf;
        bool OldFile;
    } Cases[] = {{L"Config.xml", false}, {L"Config.xml", true}, {L"a.xml", true}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(fs::path(C.Leaf).string() + (C.OldFile ? " replaced" : " created"));
        Fresh();
        const std::size_t FolderLength = MAX_PATH - 2 - std::wcslen(C.Leaf);
        const fs::path Folder = FRoot / std::wstring(FolderLength - FRoot.wstring().size() - 1, L'd');
        fs::create_directory(Folder);
        const fs::path File = Folder / C.Leaf;
        ASSERT_EQ(File.wstring().size(), std::size_t{MAX_PATH - 1});
        if (C.OldFile)
            std::ofstream(File, std::ios::binary) << "old";

        FFaulty->SaveFile(rtl::FromWide(File.wstring()), "new");
        EXPECT_EQ(testsupport::FileBytes(File), "new");
        EXPECT_EQ(std::distance(fs::directory_iterator(Folder), fs::directory_iterator()), 1);
        // A name no shorter than the file's own needs the long-path form once the path is too long.
        const bool ShortNamesFit = std::wcslen(C.Leaf) >= std::wcslen(L"Config.xml");
        for (const std::wstring& Name : FCalls->Names) {
            SCOPED_TRACE(fs::path(Name).string());
            if (ShortNamesFit)
                EXPECT_LT(Name.size(), std::size_t{MAX_PATH});
            else
                EXPECT_TRUE(Name.size() < MAX_PATH || Name.starts_with(LR"(\\?\)"));
        }
    }
}

TEST_F(Win32FileSystemTest, ReadRefusesWhatIsNoFileOrTooLarge) {
    const std::wstring Pipe = LR"(\\.\pipe\tavelko-files-)" + std::to_wstring(::GetCurrentProcessId());
    rtl::THandle Server;
    const auto Sized = [](const fs::path& P, std::uint64_t Size) {
        const rtl::THandle F(::CreateFileW(P.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        LARGE_INTEGER End{};
        End.QuadPart = static_cast<LONGLONG>(Size);
        return F.Valid() && ::SetFilePointerEx(F.Get(), End, nullptr, FILE_BEGIN) && ::SetEndOfFile(F.Get());
    };
    struct Case {
        const char* Name;
        std::function<std::wstring()> Arrange; // gives the name to read
    };
    const Case Cases[] = {
        {"a folder",
         [&] {
             fs::create_directory(FTarget);
             return FTarget.wstring();
         }},
        {"a device",
         [] {
             return std::wstring(L"NUL");
         }},
        {"a pipe",
         [&] {
             Server = rtl::THandle(::CreateNamedPipeW(Pipe.c_str(), PIPE_ACCESS_DUPLEX,
                                                      PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr));
             return Pipe;
         }},
        {"a file one byte above the limit",
         [&] {
             EXPECT_TRUE(Sized(FTarget, MaxFileBytes + 1));
             return FTarget.wstring();
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Fresh();
        const rtl::String Name = rtl::FromWide(C.Arrange());
        try {
            FFiles->ReadFile(Name);
            ADD_FAILURE() << "read";
        } catch (const rtl::EFileError& E) {
            EXPECT_NE(E.Message().find(u'"' + Name + u'"'), rtl::String::npos) << E.what();
        }
    }

    ASSERT_TRUE(Sized(FTarget, MaxFileBytes));
    EXPECT_EQ(FFiles->ReadFile(Target()).size(), MaxFileBytes);
}

} // namespace
} // namespace xml
