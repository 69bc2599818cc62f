// Things that can stand where a data file should be: a FIFO, a directory, a device (through a
// symbolic link), and a way to run a reader against them that fails instead of hanging.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>

namespace special {

enum class Kind { fifo, directory, device };

inline const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::fifo: return "a FIFO";
        case Kind::directory: return "a directory";
        case Kind::device: return "a character device";
    }
    return "";
}

// Puts a file of that kind at `path` (replacing nothing: the path must be free).
inline bool make(Kind kind, const std::filesystem::path& path) {
    std::error_code error;
    switch (kind) {
        case Kind::fifo: return ::mkfifo(path.c_str(), 0600) == 0;
        case Kind::directory: return std::filesystem::create_directory(path, error);
        case Kind::device:
            std::filesystem::create_symlink("/dev/null", path, error);
            return !error;
    }
    return false;
}

// Runs `read` and tells whether it came back within a few seconds. A reader stuck opening a
// FIFO is let go by opening the FIFO's other end once (it then reads an empty stream), so a
// failure ends the test instead of hanging the suite.
inline bool returnsWithoutBlocking(const std::filesystem::path& fifo,
                                   const std::function<void()>& read) {
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (writer >= 0) ::close(writer);
    done.wait();
    return false;
}

}  // namespace special
