// Reading a picture file whole and handing it to the reader its first bytes name.
#include "device/picture.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "shell/data_file.h"

namespace {

// A full 8192 x 8192 picture of 32-bit texels is 256 MiB; anything much larger than that
// cannot be a picture we would accept, so it is refused before it is read.
constexpr long kMaxFileBytes = 300L * 1024 * 1024;

struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

}  // namespace

bool readPictureFromMemory(const uint8_t* data, size_t size, Picture& out, std::string& error) {
    out = Picture{};
    if (data == nullptr || size < 4) {
        error = "file too short to be a picture";
        return false;
    }
    if (data[0] == 'B' && data[1] == 'M') return readBmp(data, size, out, error);
    if (std::memcmp(data, "DDS ", 4) == 0) return readDds(data, size, out, error);
    error = "not a BMP or DDS picture";
    return false;
}

bool readPicture(const std::string& path, Picture& out, std::string& error) {
    out = Picture{};
    long long length = 0;
    std::unique_ptr<FILE, FileCloser> file(openDataFile(path, length, error));
    if (!file) return false;
    if (length > kMaxFileBytes) {
        error = "file too large";
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        error = "read error";
        return false;
    }
    return readPictureFromMemory(bytes.data(), bytes.size(), out, error);
}
