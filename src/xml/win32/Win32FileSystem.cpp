// File access on Windows. A save never leaves a half-written settings file: the bytes go to a new file in the
// same folder and reach the disk before ReplaceFileW puts it in the old file's place, keeping that file's
// attributes and security; without an old file the new one is moved into place instead.
// Virus scanners, the search indexer and backup tools open a file for a moment right after it was written
// or closed, so sharing and lock errors are tried again for about half a second before they count (a read
// may be given longer: at log-on such tools hold files for seconds).
//
// Our temporary files are named "~tv", three hex digits and ".tmp", and the old file's backup during a
// replace is "~tvbak.tmp" beside it, a name of the same pattern that no temporary file takes, so that a
// save cut off between the replace's two moves can be mended at the next open: with the file missing and
// the backup there, the temporary file, flushed before the replace began, takes the file's name, or else,
// when it is gone, the backup does. A file of anyone else's, Config.bak among them (earlier versions used
// that name for the backup), is never removed or brought back.

#include "rtl/Exceptions.h"
#include "rtl/win32/Handle.h"
#include "rtl/win32/WideString.h"
#include "xml/FileErrors.h"
#include "xml/win32/Win32FileCalls.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

namespace xml {

namespace {

constexpr ULONGLONG PassingErrorMs = DefaultBusyFileWait.count();

rtl::String SystemMessage(DWORD Error) {
    wchar_t Buffer[512] = {};
    DWORD Length = ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                    Error, 0, Buffer, static_cast<DWORD>(std::size(Buffer)), nullptr);
    while (Length > 0 &&
           (Buffer[Length - 1] == L'\r' || Buffer[Length - 1] == L'\n' || Buffer[Length - 1] == L' '))
        --Length;
    if (Length == 0)
        return u"error " + rtl::IntToStr(Error);
    return rtl::FromWide(std::wstring_view(Buffer, Length));
}

[[noreturn]] void Raise(const char* What, const rtl::String& FileName, rtl::StringView Why) {
    throw FileError(What, FileName, Why);
}

[[noreturn]] void Raise(const char* What, const rtl::String& FileName, DWORD Error) {
    Raise(What, FileName, SystemMessage(Error));
}

bool IsSharingError(DWORD Error) {
    return Error == ERROR_SHARING_VIOLATION || Error == ERROR_LOCK_VIOLATION;
}

bool IsMissing(DWORD Error) {
    return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND;
}

// Calls Try until it succeeds, fails with an error that Passing does not take for a passing one, or WaitMs
// (about half a second unless given) have gone by, passing the time between tries with Wait (sleeping
// without one). The last error is that of Try's last call.
template <class TTry, class TPassing>
bool Retrying(TTry&& Try, TPassing&& Passing, ULONGLONG WaitMs = PassingErrorMs,
              const TWaitFunction& Wait = {}) {
    const ULONGLONG Deadline = ::GetTickCount64() + WaitMs;
    for (DWORD Pause = 10;; Pause = std::min<DWORD>(Pause * 2, 80)) {
        if (Try())
            return true;
        const DWORD Error = ::GetLastError();
        if (!Passing(Error) || ::GetTickCount64() >= Deadline) {
            ::SetLastError(Error);
            return false;
        }
        if (Wait)
            Wait(std::chrono::milliseconds(Pause));
        else
            ::Sleep(Pause);
    }
}

template <class TTry> bool Retrying(TTry&& Try) {
    return Retrying(std::forward<TTry>(Try), IsSharingError);
}

// Path as the calls take it: unchanged while it fits in MAX_PATH, else the long-path form of its full path,
// which the Unicode calls take at any length.
std::wstring ApiPath(const std::wstring& Path) {
    if (Path.size() < MAX_PATH || Path.starts_with(LR"(\\?\)") || Path.starts_with(LR"(\\.\)"))
        return Path;
    const DWORD Size = ::GetFullPathNameW(Path.c_str(), 0, nullptr, nullptr);
    if (Size == 0)
        return Path;
    std::wstring Full(Size, L'\0');
    const DWORD Length = ::GetFullPathNameW(Path.c_str(), Size, Full.data(), nullptr);
    if (Length == 0 || Length >= Size)
        return Path;
    Full.resize(Length);
    if (Full.starts_with(LR"(\\)"))
        return LR"(\\?\UNC\)" + Full.substr(2);
    return LR"(\\?\)" + Full;
}

bool WriteAll(HANDLE File, std::string_view Bytes) {
    while (!Bytes.empty()) {
        const DWORD Chunk = static_cast<DWORD>(std::min<std::size_t>(Bytes.size(), 1u << 30));
        DWORD Written = 0;
        if (!::WriteFile(File, Bytes.data(), Chunk, &Written, nullptr) || Written == 0)
            return false;
        Bytes.remove_prefix(Written);
    }
    return true;
}

std::size_t LeafStart(const std::wstring& FileName) {
    const std::size_t Folder = FileName.find_last_of(L"\\/:");
    return Folder == std::wstring::npos ? 0 : Folder + 1;
}

// Our temporary files: TempPrefix, TempDigits hex digits, ".tmp". No longer than "Config.xml": wherever the
// settings file's path fits in MAX_PATH, so does this.
constexpr std::wstring_view TempPrefix = L"~tv";
constexpr std::size_t TempDigits = 3;
constexpr std::wstring_view TempSuffix = L".tmp";

bool IsOurTemporary(std::wstring_view Leaf) {
    if (Leaf.size() != TempPrefix.size() + TempDigits + TempSuffix.size() || !Leaf.starts_with(TempPrefix) ||
        !Leaf.ends_with(TempSuffix))
        return false;
    return Leaf.substr(TempPrefix.size(), TempDigits).find_first_not_of(L"0123456789abcdef") ==
           std::wstring_view::npos;
}

// A name in FileName's folder, so that the new file lands on the same volume.
std::wstring TempNameBeside(const std::wstring& FileName, std::mt19937& Random) {
    static constexpr wchar_t Hex[] = L"0123456789abcdef";
    std::wstring Name = FileName.substr(0, LeafStart(FileName)) + std::wstring(TempPrefix);
    for (std::uint32_t Bits = Random(), I = 0; I < TempDigits; ++I, Bits >>= 4)
        Name += Hex[Bits & 15];
    return Name + std::wstring(TempSuffix);
}

// The old file's name during a replace: one name in FileName's folder. Its hex digits' place holds a 'k',
// so it is never taken for a temporary file; as long as "Config.xml", so it fits where that file fits.
constexpr std::wstring_view BackupLeaf = L"~tvbak.tmp";

std::wstring BackupNameOf(const std::wstring& FileName) {
    return FileName.substr(0, LeafStart(FileName)) + std::wstring(BackupLeaf);
}

void CloseFind(HANDLE Find) {
    ::FindClose(Find);
}
// A search that found nothing gives INVALID_HANDLE_VALUE, which the kernel handle's kind holds no handle.
using TFind = rtl::TOwned<HANDLE, CloseFind, rtl::detail::TKernelHandle>;

ULONGLONG TicksOf(const FILETIME& Time) {
    return ULONGLONG{Time.dwHighDateTime} << 32 | Time.dwLowDateTime;
}

// A file found beside the settings file, with the time its content was written.
struct TFoundFile {
    ULONGLONG Written = 0;
    std::wstring Name;
};

// Our temporary files in FileName's folder, the newest first.
std::vector<TFoundFile> OurTemporariesBeside(const std::wstring& FileName) {
    const std::wstring Folder = FileName.substr(0, LeafStart(FileName));
    std::vector<TFoundFile> Found;
    WIN32_FIND_DATAW Data{};
    const TFind Find(::FindFirstFileW(ApiPath(Folder + std::wstring(TempPrefix) + L"*.tmp").c_str(), &Data));
    for (bool More = Find.Valid(); More; More = ::FindNextFileW(Find.Get(), &Data)) {
        if ((Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && IsOurTemporary(Data.cFileName))
            Found.push_back({TicksOf(Data.ftLastWriteTime), Folder + Data.cFileName});
    }
    std::sort(Found.begin(), Found.end(), [](const auto& A, const auto& B) { return A.Written > B.Written; });
    return Found;
}

// When Name's content was written; 0 when that cannot be told.
ULONGLONG WrittenAt(const std::wstring& Name) {
    WIN32_FILE_ATTRIBUTE_DATA Data{};
    return ::GetFileAttributesExW(ApiPath(Name).c_str(), GetFileExInfoStandard, &Data)
               ? TicksOf(Data.ftLastWriteTime)
               : 0;
}

class TWin32FileSystem final : public IFileSystem {
public:
    TWin32FileSystem(std::shared_ptr<TWin32FileCalls> Calls, std::chrono::milliseconds BusyFileWait,
                     TWaitFunction Wait)
        : FCalls(std::move(Calls)),
          FReadWaitMs(static_cast<ULONGLONG>(std::max<std::int64_t>(BusyFileWait.count(), 0))),
          FWait(std::move(Wait)) {}

    void Recover(const rtl::String& FileName) const override {
        const std::wstring Target = rtl::ToWide(FileName);
        const std::wstring Backup = BackupNameOf(Target);
        DWORD Attributes = 0;
        if (!Lookup(Target, Attributes))
            Raise(CannotCheck, FileName, ::GetLastError());
        const std::vector<TFoundFile> Temporaries = OurTemporariesBeside(Target);
        if (Attributes == INVALID_FILE_ATTRIBUTES && Present(Backup)) {
            // Only a replace moves the old file to the backup name, and only after the new one was flushed:
            // the newest temporary file holds what that save wrote. One written before the old file's
            // content was is older than what the backup holds (a save that failed before its replace left
            // it), so it never wins over the backup. At log-on a scanner may hold the new file for
            // seconds, so its move waits as long as the read does. A newer file that is there and still
            // will not move stops the open with both copies kept: the older one taking the name in its
            // place would lose the newer presets at the next open, which removes our stale files. (This
            // mends an open that gave such a file half a second and then let the old one win.)
            const ULONGLONG BackupWritten = WrittenAt(Backup);
            bool Restored = false;
            for (const TFoundFile& Temp : Temporaries) {
                if (Temp.Written < BackupWritten)
                    break;
                if (MovedInPlace(Temp.Name, Target, FReadWaitMs)) {
                    Restored = true;
                    break;
                }
                const DWORD Error = ::GetLastError();
                if (Present(Temp.Name))
                    Raise(CannotRestore, FileName, SystemMessage(Error) + Kept(Backup, Temp.Name));
            }
            if (!Restored && !MovedInPlace(Backup, Target, FReadWaitMs))
                Raise(CannotRestore, FileName, SystemMessage(::GetLastError()) + Kept(Backup, L""));
        }
        // A file that a save of ours holds open refuses to go; so does anything else in use. The backup goes
        // only beside the file: without it, it is the last copy of the presets.
        for (const TFoundFile& Temp : Temporaries)
            ::DeleteFileW(ApiPath(Temp.Name).c_str());
        if (Present(Target))
            ::DeleteFileW(ApiPath(Backup).c_str());
    }

    bool FileExists(const rtl::String& FileName) const override {
        DWORD Attributes = 0;
        if (!Lookup(rtl::ToWide(FileName), Attributes))
            Raise(CannotCheck, FileName, ::GetLastError());
        return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    std::string ReadFile(const rtl::String& FileName) const override {
        const std::wstring Name = ApiPath(rtl::ToWide(FileName));
        rtl::THandle File;
        // The tools that hold a file for a moment share it in full, and so does this read: a copy of ours
        // that saves meanwhile replaces the file rather than writing into it.
        const bool Opened = Retrying(
            [&] {
                File = rtl::THandle(FCalls->Create(Name.c_str(), GENERIC_READ,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                   OPEN_EXISTING));
                return File.Valid();
            },
            IsSharingError, FReadWaitMs, FWait);
        if (!Opened) {
            const DWORD Error = ::GetLastError();
            const DWORD Attributes = FCalls->Attributes(Name.c_str());
            if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                Raise(CannotOpen, FileName, NotARegularFile());
            Raise(CannotOpen, FileName, Error);
        }
        // A device or a pipe may never end or never answer.
        if (::GetFileType(File.Get()) != FILE_TYPE_DISK)
            Raise(CannotOpen, FileName, NotARegularFile());
        LARGE_INTEGER Size{};
        if (!::GetFileSizeEx(File.Get(), &Size))
            Raise(CannotRead, FileName, ::GetLastError());
        const auto TooLarge = [&] {
            Raise(CannotRead, FileName, LargerThanMaxFileBytes());
        };
        if (static_cast<std::uint64_t>(Size.QuadPart) > MaxFileBytes)
            TooLarge();
        std::string Bytes;
        Bytes.reserve(static_cast<std::size_t>(Size.QuadPart));
        char Buffer[65536];
        for (;;) {
            DWORD Read = 0;
            if (!::ReadFile(File.Get(), Buffer, sizeof Buffer, &Read, nullptr))
                Raise(CannotRead, FileName, ::GetLastError());
            if (Read == 0)
                break;
            Bytes.append(Buffer, Read);
            // The file may have grown since its size was taken.
            if (Bytes.size() > MaxFileBytes)
                TooLarge();
        }
        return Bytes;
    }

    void SaveFile(const rtl::String& FileName, std::string_view Bytes) const override {
        const std::wstring Target = rtl::ToWide(FileName);
        if (const DWORD Found = ::GetFileAttributesW(Target.c_str());
            Found != INVALID_FILE_ATTRIBUTES && (Found & FILE_ATTRIBUTE_DIRECTORY) != 0)
            throw FileError(CannotReplace, FileName, NotARegularFile());
        std::mt19937 Random(std::random_device{}());
        std::wstring Temp;
        rtl::THandle File;
        for (int Attempt = 0; Attempt < 100 && !File.Valid(); ++Attempt) {
            Temp = TempNameBeside(Target, Random);
            File = rtl::THandle(FCalls->Create(ApiPath(Temp).c_str(), GENERIC_WRITE, 0, CREATE_NEW));
            if (!File.Valid() && ::GetLastError() != ERROR_FILE_EXISTS)
                break;
        }
        if (!File.Valid())
            Raise(CannotCreate, FileName, ::GetLastError());

        const auto Fail = [&](const char* What, rtl::StringView Why) {
            File.Reset();
            Delete(Temp);
            Raise(What, FileName, Why);
        };
        if (!WriteAll(File.Get(), Bytes) || !::FlushFileBuffers(File.Get()))
            Fail(CannotWrite, SystemMessage(::GetLastError()));
        File.Reset();

        DWORD Attributes = 0;
        if (!Lookup(Target, Attributes))
            Fail(CannotReplace, SystemMessage(::GetLastError()));
        if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            Fail(CannotReplace, NotARegularFile());
        if (Attributes == INVALID_FILE_ATTRIBUTES) {
            if (!Retrying([&] {
                    return FCalls->Move(ApiPath(Temp).c_str(), ApiPath(Target).c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
                }))
                Fail(CannotReplace, SystemMessage(::GetLastError()));
            return;
        }

        // A backup that a cut-off save left beside a file that is there is stale (the open mended it).
        const std::wstring Backup = BackupNameOf(Target);
        if (Present(Backup))
            Delete(Backup);
        // With a backup name, a ReplaceFileW that fails half-way leaves the old file under its own name or
        // under the backup name (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2), never removed. Attributes and security
        // that cannot be carried over do not stop the save.
        const bool Replaced = Retrying(
            [&] {
                return FCalls->Replace(ApiPath(Target).c_str(), ApiPath(Temp).c_str(),
                                       ApiPath(Backup).c_str(),
                                       REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS);
            },
            [&](DWORD Error) {
                // These leave both files under their own names, so the next try starts where this one did.
                return (IsSharingError(Error) || Error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
                        Error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) &&
                       Present(Target) && Present(Temp);
            });
        if (Replaced) {
            Delete(Backup);
            return;
        }
        const DWORD Error = ::GetLastError();
        if (Present(Target))
            Fail(CannotReplace, SystemMessage(Error));
        Restore(FileName, Target, Temp, Backup, Error);
    }

private:
    // Attributes of Name, or INVALID_FILE_ATTRIBUTES when nothing of that name exists. False, with the last
    // error set, when the system cannot tell: a denied query or a network error is no missing file.
    bool Lookup(const std::wstring& Name, DWORD& Attributes) const {
        const std::wstring Path = ApiPath(Name);
        if (Retrying([&] {
                Attributes = FCalls->Attributes(Path.c_str());
                return Attributes != INVALID_FILE_ATTRIBUTES;
            }))
            return true;
        return IsMissing(::GetLastError());
    }

    bool Present(const std::wstring& Name) const {
        return FCalls->Attributes(ApiPath(Name).c_str()) != INVALID_FILE_ATTRIBUTES;
    }

    static void Delete(const std::wstring& Name) {
        const std::wstring Path = ApiPath(Name);
        Retrying([&] { return ::DeleteFileW(Path.c_str()); });
    }

    // After a replace that stopped half-way, with the settings file's own name free: the old file goes back
    // to that name and the save fails, or failing that the new one takes the name and the save is done.
    // Neither version is deleted while the name holds neither; the error then tells where both are.
    void Restore(const rtl::String& FileName, const std::wstring& Target, const std::wstring& Temp,
                 const std::wstring& Backup, DWORD Error) const {
        if (MovedInPlace(Backup, Target)) {
            Delete(Temp);
            Raise(CannotReplace, FileName, Error);
        }
        if (MovedInPlace(Temp, Target)) {
            Delete(Backup);
            return;
        }
        Raise(CannotReplace, FileName, SystemMessage(Error) + Kept(Backup, Temp));
    }

    // Where the two versions are, for a message: one line for each that is there.
    rtl::String Kept(const std::wstring& Backup, const std::wstring& Temp) const {
        rtl::String Lines;
        // TRANSLATORS: a line below a failed save's message: where the file's earlier content is kept
        // (%1$s, a file name).
        const char* const Earlier = rtl::TrNoop("元の内容: \"%1$s\"");
        // TRANSLATORS: a line below a failed save's message: where the content being saved is kept (%1$s,
        // a file name).
        const char* const Saved = rtl::TrNoop("新しい内容: \"%1$s\"");
        for (const auto& [Line, Name] : {std::pair{Earlier, &Backup}, std::pair{Saved, &Temp}})
            if (!Name->empty() && Present(*Name))
                Lines += u"\r\n" + rtl::TrFormat(Line, {rtl::FromWide(*Name)});
        return Lines;
    }

    // Moves From to the free name Target, waiting up to WaitMs while another program holds From (the window
    // answering other programs meanwhile, as during the read); false, with the last error set, when From is
    // missing or stays.
    bool MovedInPlace(const std::wstring& From, const std::wstring& Target,
                      ULONGLONG WaitMs = PassingErrorMs) const {
        if (!Present(From)) {
            ::SetLastError(ERROR_FILE_NOT_FOUND);
            return false;
        }
        return Retrying(
            [&] {
                return FCalls->Move(ApiPath(From).c_str(), ApiPath(Target).c_str(), MOVEFILE_WRITE_THROUGH);
            },
            IsSharingError, WaitMs, FWait);
    }

    std::shared_ptr<TWin32FileCalls> FCalls;
    ULONGLONG FReadWaitMs;
    TWaitFunction FWait;
};

} // namespace

std::shared_ptr<IFileSystem> NewWin32FileSystem(std::shared_ptr<TWin32FileCalls> Calls,
                                                std::chrono::milliseconds BusyFileWait, TWaitFunction Wait) {
    return std::make_shared<TWin32FileSystem>(std::move(Calls), BusyFileWait, std::move(Wait));
}

namespace {
std::shared_ptr<TWin32FileCalls>& InstalledCalls() {
    static std::shared_ptr<TWin32FileCalls> Calls = std::make_shared<TWin32FileCalls>();
    return Calls;
}
} // namespace

void SetFileCalls(std::shared_ptr<TWin32FileCalls> Calls) {
    InstalledCalls() = Calls ? std::move(Calls) : std::make_shared<TWin32FileCalls>();
}

std::shared_ptr<IFileSystem> NewFileSystem(std::chrono::milliseconds BusyFileWait, TWaitFunction Wait) {
    return NewWin32FileSystem(InstalledCalls(), BusyFileWait, std::move(Wait));
}

} // namespace xml
