// File access on Windows. A save never leaves a half-written settings file: the bytes go to a new file in the
// same folder and reach the disk before ReplaceFileW puts it in the old file's place, keeping that file's
// attributes and security; without an old file the new one is moved into place instead.

#include "rtl/Exceptions.h"
#include "rtl/win32/Handle.h"
#include "rtl/win32/WideString.h"
#include "xml/FileErrors.h"
#include "xml/FileSystem.h"

#include <windows.h>

#include <cstdint>
#include <random>

namespace xml {

namespace {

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

[[noreturn]] void Raise(const char16_t* What, const rtl::String& FileName, DWORD Error) {
    throw rtl::EFileError(rtl::String(What) + u" \"" + FileName + u"\": " + SystemMessage(Error));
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

// A name beside FileName, so that the new file lands on the same volume and in the same folder.
std::wstring TempNameFor(const std::wstring& FileName, std::mt19937& Random) {
    static constexpr wchar_t Hex[] = L"0123456789abcdef";
    std::wstring Name = FileName + L".~";
    for (std::uint32_t Bits = Random(), I = 0; I < 8; ++I, Bits >>= 4)
        Name += Hex[Bits & 15];
    return Name + L".tmp";
}

class TWin32FileSystem final : public IFileSystem {
public:
    bool FileExists(const rtl::String& FileName) const override {
        const DWORD Attributes = ::GetFileAttributesW(rtl::ToWide(FileName).c_str());
        return Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    }

    std::string ReadFile(const rtl::String& FileName) const override {
        const rtl::THandle File(::CreateFileW(rtl::ToWide(FileName).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!File.Valid())
            Raise(u"ファイルを開けません", FileName, ::GetLastError());
        // Only a file on a disk is read: a device or a pipe under that name may never end.
        if (::GetFileType(File.Get()) != FILE_TYPE_DISK)
            throw FileError(u"ファイルを開けません", FileName, NotARegularFile);
        LARGE_INTEGER Size{};
        if (!::GetFileSizeEx(File.Get(), &Size))
            Raise(u"ファイルを読み込めません", FileName, ::GetLastError());
        const auto TooLarge = [&] {
            return FileError(u"ファイルを読み込めません", FileName, LargerThanMaxFileBytes);
        };
        if (static_cast<std::uint64_t>(Size.QuadPart) > MaxFileBytes)
            throw TooLarge();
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
            if (Bytes.size() > MaxFileBytes)
                throw TooLarge(); // it grew while being read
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
            Temp = TempNameFor(Target, Random);
            File = rtl::THandle(::CreateFileW(Temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!File.Valid() && ::GetLastError() != ERROR_FILE_EXISTS)
                break;
        }
        if (!File.Valid())
            Raise(u"ファイルを作成できません", FileName, ::GetLastError());

        const auto Fail = [&](const char16_t* What, DWORD Error) {
            File.Reset();
            ::DeleteFileW(Temp.c_str());
            Raise(What, FileName, Error);
        };
        if (!WriteAll(File.Get(), Bytes) || !::FlushFileBuffers(File.Get()))
            Fail(u"ファイルに書き込めません", ::GetLastError());
        File.Reset();

        const DWORD Attributes = ::GetFileAttributesW(Target.c_str());
        if (Attributes != INVALID_FILE_ATTRIBUTES && (Attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            Fail(u"ファイルを置き換えられません", ERROR_ACCESS_DENIED); // one appeared meanwhile
        if (Attributes == INVALID_FILE_ATTRIBUTES) {
            if (!::MoveFileExW(Temp.c_str(), Target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                Fail(u"ファイルを置き換えられません", ::GetLastError());
            return;
        }
        // Without a backup name a ReplaceFileW that fails half-way (ERROR_UNABLE_TO_MOVE_REPLACEMENT) has
        // already removed the old file. With one, the old file keeps its name or stands under the backup
        // name (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2), from where it is put back. Attributes and security
        // that cannot be carried over do not stop the save.
        const std::wstring Backup = TempNameFor(Target, Random);
        if (!::ReplaceFileW(Target.c_str(), Temp.c_str(), Backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                            nullptr, nullptr)) {
            const DWORD Error = ::GetLastError();
            if (Error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
                ::MoveFileExW(Backup.c_str(), Target.c_str(), MOVEFILE_WRITE_THROUGH);
            Fail(u"ファイルを置き換えられません", Error);
        }
        ::DeleteFileW(Backup.c_str());
    }
};

} // namespace

std::shared_ptr<IFileSystem> NewFileSystem() {
    return std::make_shared<TWin32FileSystem>();
}

} // namespace xml
