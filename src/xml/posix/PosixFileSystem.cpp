// File access on POSIX systems. A save never leaves a half-written settings file: the bytes go to a new
// file in the same folder, reach the disk, and only then replace the old file in one rename.

#include "rtl/Exceptions.h"
#include "rtl/Owned.h"
#include "xml/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace xml {

namespace {

void CloseFile(int Fd) {
    ::close(Fd);
}
struct TFileDescriptor {
    static constexpr int None = -1;
    static bool Holds(int Fd) { return Fd >= 0; }
};
using TFileHandle = rtl::TOwned<int, CloseFile, TFileDescriptor>;

// Closes now and reports whether the close succeeded (it can report a late write error).
bool Close(TFileHandle& F) {
    const int Fd = F.Release();
    return Fd < 0 || ::close(Fd) == 0;
}

[[noreturn]] void Raise(const char16_t* What, const rtl::String& FileName, int Error) {
    throw rtl::EFileError(rtl::String(What) + u" \"" + FileName + u"\": " +
                          rtl::Utf8ToString(std::strerror(Error)));
}

std::string FolderOf(const std::string& Path) {
    const auto Slash = Path.rfind('/');
    if (Slash == std::string::npos) {
        return ".";
    }
    return Slash == 0 ? "/" : Path.substr(0, Slash);
}

bool WriteAll(int Fd, std::string_view Bytes) {
    while (!Bytes.empty()) {
        const ssize_t N = ::write(Fd, Bytes.data(), Bytes.size());
        if (N < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        Bytes.remove_prefix(static_cast<std::size_t>(N));
    }
    return true;
}

class TPosixFileSystem final : public IFileSystem {
public:
    bool FileExists(const rtl::String& FileName) const override {
        struct stat St {};
        return ::stat(rtl::StringToUtf8(FileName).c_str(), &St) == 0 && !S_ISDIR(St.st_mode);
    }

    std::string ReadFile(const rtl::String& FileName) const override {
        TFileHandle F(::open(rtl::StringToUtf8(FileName).c_str(), O_RDONLY | O_CLOEXEC));
        if (F.Get() < 0) {
            Raise(u"ファイルを開けません", FileName, errno);
        }
        std::string Bytes;
        char Buffer[65536];
        for (;;) {
            const ssize_t N = ::read(F.Get(), Buffer, sizeof Buffer);
            if (N < 0) {
                if (errno == EINTR) {
                    continue;
                }
                Raise(u"ファイルを読み込めません", FileName, errno);
            }
            if (N == 0) {
                break;
            }
            Bytes.append(Buffer, static_cast<std::size_t>(N));
        }
        return Bytes;
    }

    void SaveFile(const rtl::String& FileName, std::string_view Bytes) const override {
        const std::string Target = rtl::StringToUtf8(FileName);
        const std::string Folder = FolderOf(Target);
        struct stat Old {};
        const bool Replacing = ::stat(Target.c_str(), &Old) == 0;
        // A file without any write permission is read-only, as the read-only attribute makes a file on
        // Windows: it is not replaced, even where the folder would allow the rename (or for root).
        if (Replacing && S_ISREG(Old.st_mode) && (Old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
            Raise(u"ファイルは読み取り専用です", FileName, EACCES);
        }

        std::string Temp;
        TFileHandle F;
        std::random_device Seed;
        for (int Attempt = 0; Attempt < 100 && F.Get() < 0; ++Attempt) {
            Temp = Folder + "/." + Target.substr(Target.rfind('/') + 1) + ".tmp" + std::to_string(Seed());
            F = TFileHandle(::open(Temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
            if (F.Get() < 0 && errno != EEXIST) {
                break;
            }
        }
        if (F.Get() < 0) {
            Raise(u"ファイルを作成できません", FileName, errno);
        }
        const auto Fail = [&](const char16_t* What) {
            const int Error = errno;
            Close(F);
            ::unlink(Temp.c_str());
            Raise(What, FileName, Error);
        };
        if (!WriteAll(F.Get(), Bytes)) {
            Fail(u"ファイルに書き込めません");
        }
        if (Replacing && ::fchmod(F.Get(), Old.st_mode & 07777) != 0) {
            Fail(u"ファイルの属性を設定できません");
        }
        if (::fsync(F.Get()) != 0) {
            Fail(u"ファイルに書き込めません");
        }
        if (!Close(F)) {
            Fail(u"ファイルに書き込めません");
        }
        if (::rename(Temp.c_str(), Target.c_str()) != 0) {
            Fail(u"ファイルを置き換えられません");
        }
        // The rename itself must reach the disk too; failing to flush the folder changes nothing now.
        TFileHandle Dir(::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (Dir.Get() >= 0) {
            ::fsync(Dir.Get());
        }
    }
};

} // namespace

std::shared_ptr<IFileSystem> NewFileSystem() {
    return std::make_shared<TPosixFileSystem>();
}

} // namespace xml
