#include "os/Directories.h"

#include "rtl/posix/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

const char16_t PathDelim = u'/';

namespace {

class TPosixDirectories final : public IDirectories {
public:
    bool DirectoryExists(const rtl::String& Path) override {
        std::string Native = rtl::StringToPathBytes(Path);
        // A trailing "/" would make lstat follow a link and skip the test of its target below.
        while (Native.size() > 1 && Native.back() == '/')
            Native.pop_back();
        struct stat Info {};
        if (::lstat(Native.c_str(), &Info) != 0)
            return false;
        if (!S_ISLNK(Info.st_mode))
            return S_ISDIR(Info.st_mode);
        // A link counts only when its target is a directory that can be opened.
        if (::stat(Native.c_str(), &Info) != 0 || !S_ISDIR(Info.st_mode))
            return false;
        return rtl::TFileDescriptor(::open(Native.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)).Valid();
    }

    bool CreateDir(const rtl::String& Path) override {
        return ::mkdir(rtl::StringToPathBytes(Path).c_str(), 0700) == 0;
    }
};

} // namespace

std::unique_ptr<IDirectories> CreateSystemDirectories() {
    return std::make_unique<TPosixDirectories>();
}

} // namespace os
