// Arbitrary bytes into the DDS reader: it must refuse or decode, never touch memory outside
// the input or its own buffers (the sanitizers check), and what it accepts must be a
// consistent picture that a texture can be built from.
#include <cstdint>
#include <string>

#include "device/picture.h"
#include "device/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Picture picture;
    std::string error;
    if (readDds(data, size, picture, error)) {
        if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxPictureSide ||
            picture.height > kMaxPictureSide ||
            picture.pixels.size() != size_t(picture.width) * size_t(picture.height)) {
            __builtin_trap();
        }
        if (size_t(picture.width) * size_t(picture.height) <= 4096 * 4096) {
            const Texture t = makeTexture(picture);
            if (t.levels.empty() || t.levels.back().width != 1 || t.levels.back().height != 1)
                __builtin_trap();
        }
    } else if (error.empty()) {
        __builtin_trap();  // a refusal always says why
    }
    return 0;
}
