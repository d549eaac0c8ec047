// File access on Windows. A save never leaves a half-written settings file: the bytes go to a new file in the
// same folder and reach the disk before ReplaceFileW puts it in the old file's place, keeping that file's
// attributes and security; without an old file the new one is moved into place instead.
// Virus scanners, the search indexer and backup tools open a file for a moment right after it was written
// or closed, so sharing and lock errors are tried again for about half a second before they count.

#include "rtl/Exceptions.h"
#include "rtl/win32/Handle.h"
#include "rtl/win32/WideString.h"
#include "xml/FileErrors.h"
#include "xml/win32/Win32FileCalls.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <utility>

namespace xml {

namespace {

constexpr ULONGLONG PassingErrorMs = 500;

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

[[noreturn]] void Raise(const char16_t* What, const rtl::String& FileName, rtl::StringView Why) {
    throw FileError(What, FileName, Why);
}

[[noreturn]] void Raise(const char16_t* What, const rtl::String& FileName, DWORD Error) {
    Raise(What, FileName, SystemMessage(Error));
}

bool IsSharingError(DWORD Error) {
    return Error == ERROR_SHARING_VIOLATION || Error == ERROR_LOCK_VIOLATION;
}

bool IsMissing(DWORD Error) {
    return Error == ERROR_FILE_NOT_FOUND || Error == ERROR_PATH_NOT_FOUND;
}

// Calls Try until it succeeds, fails with an error that Passing does not take for a passing one, or about
// half a second has gone by. The last error is that of Try's last call.
template <class TTry, class TPassing> bool Retrying(TTry&& Try, TPassing&& Passing) {
    const ULONGLONG Deadline = ::GetTickCount64() + PassingErrorMs;
    for (DWORD Pause = 10;; Pause = std::min<DWORD>(Pause * 2, 80)) {
        if (Try())
            return true;
        const DWORD Error = ::GetLastError();
        if (!Passing(Error) || ::GetTickCount64() >= Deadline) {
            ::SetLastError(Error);
            return false;
        }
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

// A name in FileName's folder, so that the new file lands on the same volume. "~", five hex digits and
// ".tmp" are no longer than "Config.xml": wherever the settings file's path fits in MAX_PATH, so does this.
std::wstring TempNameBeside(const std::wstring& FileName, std::mt19937& Random) {
    static constexpr wchar_t Hex[] = L"0123456789abcdef";
    const std::size_t Folder = FileName.find_last_of(L"\\/:");
    std::wstring Name = FileName.substr(0, Folder == std::wstring::npos ? 0 : Folder + 1) + L'~';
    for (std::uint32_t Bits = Random(), I = 0; I < 5; ++I, Bits >>= 4)
        Name += Hex[Bits & 15];
    return Name + L".tmp";
}

class TWin32FileSystem final : public IFileSystem {
public:
    explicit TWin32FileSystem(std::shared_ptr<TWin32FileCalls> Calls) : FCalls(std::move(Calls)) {}

    bool FileExists(const rtl::String& FileName) const override {
        DWORD Attributes = 0;
        if (!Lookup(rtl::ToWide(FileName), Attributes))
            Raise(u"ファイルを確認できません", FileName, ::GetLastError());
        return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    std::string ReadFile(const rtl::String& FileName) const override {
        const std::wstring Name = ApiPath(rtl::ToWide(FileName));
        rtl::THandle File;
        // The tools that hold a file for a moment share it in full, and so does this read: a copy of ours
        // that saves meanwhile replaces the file rather than writing into it.
        const bool Opened = Retrying([&] {
            File = rtl::THandle(FCalls->Create(Name.c_str(), GENERIC_READ,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                               OPEN_EXISTING));
            return File.Valid();
        });
        if (!Opened) {
            const DWORD Error = ::GetLastError();
            const DWORD Attributes = FCalls->Attributes(Name.c_str());
            if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
                Raise(u"ファイルを開けません", FileName, NotARegularFile);
            Raise(u"ファイルを開けません", FileName, Error);
        }
        // A device or a pipe may never end or never answer.
        if (::GetFileType(File.Get()) != FILE_TYPE_DISK)
            Raise(u"ファイルを開けません", FileName, NotARegularFile);
        LARGE_INTEGER Size{};
        if (!::GetFileSizeEx(File.Get(), &Size))
            Raise(u"ファイルを読み込めません", FileName, ::GetLastError());
        const auto TooLarge = [&] {
            Raise(u"ファイルを読み込めません", FileName, LargerThanMaxFileBytes);
        };
        if (static_cast<std::uint64_t>(Size.QuadPart) > MaxFileBytes)
            TooLarge();
        std::string Bytes;
        Bytes.reserve(static_cast<std::size_t>(Size.QuadPart));
        char Buffer[65536];
        for (;;) {
            DWORD Read = 0;
            if (!::ReadFile(File.Get(), Buffer, sizeof Buffer, &Read, nullptr))
                Raise(u"ファイルを読み込めません", FileName, ::GetLastError());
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
            throw FileError(u"ファイルを置き換えられません", FileName, NotARegularFile);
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
            Raise(u"ファイルを作成できません", FileName, ::GetLastError());

        const auto Fail = [&](const char16_t* What, rtl::StringView Why) {
            File.Reset();
            Delete(Temp);
            Raise(What, FileName, Why);
        };
        if (!WriteAll(File.Get(), Bytes) || !::FlushFileBuffers(File.Get()))
            Fail(u"ファイルに書き込めません", SystemMessage(::GetLastError()));
        File.Reset();

        DWORD Attributes = 0;
        if (!Lookup(Target, Attributes))
            Fail(u"ファイルを置き換えられません", SystemMessage(::GetLastError()));
        if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            Fail(u"ファイルを置き換えられません", NotARegularFile);
        if (Attributes == INVALID_FILE_ATTRIBUTES) {
            if (!Retrying([&] {
                    return FCalls->Move(ApiPath(Temp).c_str(), ApiPath(Target).c_str(),
                                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
                }))
                Fail(u"ファイルを置き換えられません", SystemMessage(::GetLastError()));
            return;
        }

        // A free backup name: ReplaceFileW would overwrite a file that stands under it.
        std::wstring Backup = Temp;
        for (int Attempt = 0; Attempt < 100 && (Backup == Temp || Present(Backup)); ++Attempt)
            Backup = TempNameBeside(Target, Random);
        if (Backup == Temp || Present(Backup))
            Fail(u"ファイルを作成できません", SystemMessage(ERROR_FILE_EXISTS));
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
            Fail(u"ファイルを置き換えられません", SystemMessage(Error));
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
        const auto MovedInPlace = [&](const std::wstring& From) {
            return Present(From) && Retrying([&] {
                       return FCalls->Move(ApiPath(From).c_str(), ApiPath(Target).c_str(),
                                           MOVEFILE_WRITE_THROUGH);
                   });
        };
        if (MovedInPlace(Backup)) {
            Delete(Temp);
            Raise(u"ファイルを置き換えられません", FileName, Error);
        }
        if (MovedInPlace(Temp)) {
            Delete(Backup);
            return;
        }
        rtl::String Kept;
        for (const auto& [Label, Name] : {std::pair{u"元の内容", &Backup}, std::pair{u"新しい内容", &Temp}})
            if (Present(*Name))
                Kept += u"\r\n" + rtl::String(Label) + u": \"" + rtl::FromWide(*Name) + u"\"";
        Raise(u"ファイルを置き換えられません", FileName, SystemMessage(Error) + Kept);
    }

    std::shared_ptr<TWin32FileCalls> FCalls;
};

} // namespace

std::shared_ptr<IFileSystem> NewWin32FileSystem(std::shared_ptr<TWin32FileCalls> Calls) {
    return std::make_shared<TWin32FileSystem>(std::move(Calls));
}

std::shared_ptr<IFileSystem> NewFileSystem() {
    return NewWin32FileSystem(std::make_shared<TWin32FileCalls>());
}

} // namespace xml
