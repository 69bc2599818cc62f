// Opening the files the game reads from its data folder (pictures and course files).
//
// Only regular files are opened. A FIFO or a terminal in place of a data file would block
// the game for ever in open() or read(), and opening some devices has effects of its own,
// so the path is looked at before it is opened, opened without waiting (O_NONBLOCK), and
// looked at once more through the open descriptor in case it was swapped in between.
// Header only: both the game and the picture readers use it, and neither links the other.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

// What kind of file a mode describes, for the refusal message.
inline const char* fileKindName(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

// Opens `path` for binary reading when it is a regular file, and tells its size in bytes.
// On failure returns nullptr and says why in `error` (the system's words for a missing or
// unreadable file, "not a regular file (a FIFO)" and the like otherwise).
inline std::FILE* openDataFile(const std::string& path, long long& size, std::string& error) {
    size = 0;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        error = std::string("not a regular file (") + fileKindName(info.st_mode) + ")";
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        error = std::strerror(errno);
        return nullptr;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = S_ISREG(info.st_mode) ? std::strerror(errno)
                                      : std::string("not a regular file (") +
                                            fileKindName(info.st_mode) + ")";
        ::close(fd);
        return nullptr;
    }
    // Reads of a regular file never wait anyway; the flag goes so the stream behaves as any.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        error = std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    size = static_cast<long long>(info.st_size);
    return file;
}
