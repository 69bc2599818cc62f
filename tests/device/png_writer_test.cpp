// The PNG capture of the colour buffer: written through libpng, read back the same way.
#include "device/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <vector>

namespace {

// Writes a 3 x 2 capture, reads it back through libpng's simplified API and compares it byte for
// byte, then checks that failed writes return false with a message. The source alphas differ on
// purpose, 0x00 and 0x12 among them, so any influence of alpha on the colours would show.
TEST(PngWriter, WritesTheColoursAndDropsTheAlphaByte) {
    const std::string path = std::string(PLONKO_BUILD_DIR) + "/device_test_capture.png";
    const std::vector<uint32_t> argb = {0xFF102030u, 0x00405060u, 0x80FFFFFFu,
                                        0xFF000000u, 0x12ABCDEFu, 0xFFFF0000u};
    std::string error;
    ASSERT_TRUE(writePng(path, argb.data(), 3, 2, error)) << error;

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    // Must come before the next assignment: until then `format` describes the file, afterwards the
    // layout requested for the output buffer.
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);  // no alpha channel in the file
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) << image.message;
    for (size_t i = 0; i < argb.size(); ++i) {
        EXPECT_EQ(rgb[i * 3 + 0], uint8_t(argb[i] >> 16)) << i;
        EXPECT_EQ(rgb[i * 3 + 1], uint8_t(argb[i] >> 8)) << i;
        EXPECT_EQ(rgb[i * 3 + 2], uint8_t(argb[i])) << i;
    }
    std::remove(path.c_str());
}

TEST(PngWriter, ReportsAPathItCannotWrite) {
    const uint32_t pixel = 0xFFFFFFFFu;
    std::string error;
    EXPECT_FALSE(writePng("/nonexistent-dir/x.png", &pixel, 1, 1, error));
    EXPECT_FALSE(error.empty());
    error.clear();
    // The folder is writable here, so the zero width alone has to cause the refusal.
    EXPECT_FALSE(writePng(std::string(PLONKO_BUILD_DIR) + "/empty.png", &pixel, 0, 1, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
