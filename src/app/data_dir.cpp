// Finding the data folder: --data, the working directory, or beside the program.
#include "app/data_dir.h"

#include <filesystem>
#include <system_error>

namespace {

// Picks the folder by testing for one picture and treats file system errors as "not there", so an
// unreadable candidate is passed over without an exception.
bool holdsData(const std::filesystem::path& folder) {
    std::error_code error;
    return std::filesystem::is_regular_file(folder / "sky.bmp", error);
}

std::string programDir() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    // Without the link the program's folder is unknown, and the search ends after the working
    // directory.
    if (error) return {};
    return exe.parent_path().string();
}

}  // namespace

std::string findDataDir(const std::string& explicitDir) {
    return findDataDir(explicitDir, programDir());
}

std::string findDataDir(const std::string& explicitDir, const std::string& programDirectory) {
    if (!explicitDir.empty()) return explicitDir;
    if (holdsData(".")) return {};
    if (!programDirectory.empty()) {
        const std::filesystem::path base(programDirectory);
        for (const auto& candidate : {base / "data", base / ".." / "share" / "plonko"}) {
            // Normalising turns "/opt/bin/../share/plonko" into "/opt/share/plonko".
            if (holdsData(candidate)) return candidate.lexically_normal().string();
        }
    }
    return {};
}
