#pragma once
// For tests: a folder of the test's own below the system's temporary folder, removed with everything in it
// when dropped.

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace testsupport {

class TScratchFolder {
public:
    // Prefix starts the folder's name, so that one left behind by a crash tells which test made it.
    explicit TScratchFolder(const std::string& Prefix = "tavelko-test") {
        namespace fs = std::filesystem;
        std::random_device Random;
        for (int Try = 0; Try < 100 && FPath.empty(); ++Try) {
            const fs::path Candidate = fs::temp_directory_path() / (Prefix + "-" + std::to_string(Random()));
            if (fs::create_directory(Candidate)) {
                // Closed to others, as mkdtemp makes it.
                fs::permissions(Candidate, fs::perms::owner_all);
                FPath = Candidate;
            }
        }
        if (FPath.empty())
            throw std::runtime_error("cannot make a scratch folder");
    }
    ~TScratchFolder() {
        namespace fs = std::filesystem;
        std::error_code Ignored;
        // A test may have closed the folder to its owner, too.
        fs::permissions(FPath, fs::perms::owner_all, fs::perm_options::add, Ignored);
        fs::remove_all(FPath, Ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }

private:
    std::filesystem::path FPath;
};

} // namespace testsupport
