// POSIX calls rather than iostreams: iostreams cannot fsync, and an unflushed rename is what
// turns a power cut into an empty file on the common file systems.
#include "records/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

std::string reason(const char* what, const std::string& name) {
    return std::string(what) + " " + name + ": " + std::strerror(errno);
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

}  // namespace

bool writeFileAtomically(const std::string& path, std::string_view contents,
                         std::string& error) {
    const std::string folder = folderOf(path);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        error = "cannot make the folder " + folder + ": " + ec.message();
        return false;
    }

    // The process id keeps two games that save at the same moment off each other's
    // temporary file; the last rename wins, and each file it can leave is whole.
    std::string temp = (std::filesystem::path(folder) /
                        ("." + std::filesystem::path(path).filename().string() + "." +
                         std::to_string(::getpid()) + ".tmp"))
                           .string();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = reason("cannot create", temp);
        return false;
    }
    auto giveUp = [&](const char* what, const std::string& name) {
        error = reason(what, name);
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    if (!writeAll(fd, contents)) return giveUp("cannot write", temp);
    if (::fsync(fd) != 0) return giveUp("cannot flush", temp);
    if (::close(fd) != 0) {
        error = reason("cannot close", temp);
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        error = reason("cannot rename over", path);
        ::unlink(temp.c_str());
        return false;
    }
    // The new name is only on the disk once the folder's own entry list is.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        error = reason("cannot open the folder", folder);
        return false;
    }
    const bool synced = ::fsync(dir) == 0;
    if (!synced) error = reason("cannot flush the folder", folder);
    ::close(dir);
    return synced;
}

bool setFileAside(const std::string& path, std::string& movedTo, std::string& error) {
    for (int n = 1; n < 1000; ++n) {
        const std::string candidate =
            n == 1 ? path + ".bad" : path + "." + std::to_string(n) + ".bad";
        if (::link(path.c_str(), candidate.c_str()) == 0) {
            if (::unlink(path.c_str()) != 0) {
                error = reason("cannot remove", path);
                return false;
            }
            movedTo = candidate;
            return true;
        }
        if (errno == EEXIST) continue;
        // File systems without hard links: rename, after making sure the name is free.
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV) {
            struct stat st {};
            if (::lstat(candidate.c_str(), &st) == 0) continue;
            if (::rename(path.c_str(), candidate.c_str()) != 0) {
                error = reason("cannot rename", path);
                return false;
            }
            movedTo = candidate;
            return true;
        }
        error = reason("cannot set aside", path);
        return false;
    }
    error = "cannot set aside " + path + ": no free name for it";
    return false;
}
