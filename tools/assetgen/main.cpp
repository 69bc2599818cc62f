// plonko_assetgen OUTPUT_DIR: writes the nine pictures and the three files of each of the five
// courses into OUTPUT_DIR, and finer drawings of some pictures into OUTPUT_DIR/fine. Same
// code, same bytes: nothing here reads the clock, the environment or a font lookup, and every
// random-looking pattern is a hash of its position.
// plonko_assetgen --icons OUTPUT_DIR writes the desktop icons instead.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "course_files.h"
#include "course_picture.h"
#include "course_roads.h"
#include "course_shape.h"
#include "icon.h"
#include "pictures.h"

namespace {

bool makeFolder(const std::string& path) {
    if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
    std::fprintf(stderr, "plonko_assetgen: %s: %s\n", path.c_str(), std::strerror(errno));
    return false;
}

// Four times the texels each way: a 1.0-scale glyph is drawn 12 pixels wide at 640 x 480, so
// this stays sharp up to about 2560 x 1920 before it is magnified again.
constexpr int kFineness = 4;

bool report(bool ok, const std::string& error) {
    if (!ok) std::fprintf(stderr, "plonko_assetgen: %s\n", error.c_str());
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--icons") == 0) return writeIcons(argv[2]) ? 0 : 1;
    if (argc != 2) {
        std::fprintf(stderr, "usage: plonko_assetgen OUTPUT_DIR | plonko_assetgen --icons OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    if (!makeFolder(dir)) return 1;
    std::string error;
    Fonts fonts;
    if (!loadFonts(fonts, error)) {
        report(false, error);
        return 1;
    }

    bool ok = true;
    ok = ok && report(writeBmp24(dir + "/sky.bmp", makeSky(), error), error);
    ok = ok && report(writeBmp24(dir + "/cart.bmp", makeCartBody(), error), error);
    ok = ok && report(writeBmp24(dir + "/tire.bmp", makeTyre(), error), error);
    ok = ok && report(writeDds32(dir + "/tex0.dds", makeHudSheet(fonts), error), error);
    ok = ok && report(writeDds32(dir + "/tex1.dds", makeDriverSheet(), error), error);
    ok = ok && report(writeBmp24(dir + "/title.bmp", makeTitle(fonts), error), error);
    ok = ok && report(writeDds32(dir + "/chartable.dds", makeGlyphAtlas(fonts), error), error);
    // Finer drawings of pictures the game draws on screen, same names, same layouts: used
    // instead when the picture is drawn larger than 640 x 480 (--resolution).
    ok = ok && makeFolder(dir + "/fine");
    ok = ok && report(writeDds32(dir + "/fine/chartable.dds", makeGlyphAtlas(fonts, kFineness), error), error);
    ok = ok && report(writeBmp24(dir + "/moggintop.bmp", makeItemPicture(), error), error);

    const bool picturesOk = ok;
    for (const CourseShape& shape : courseShapes()) {
        if (!picturesOk) break;
        const CentreLine line = sampleCentreLine(shape);
        // A shape that breaks a course rule fails the build rather than shipping a course the
        // computer drivers cannot race.
        std::vector<std::string> problems = checkShape(shape, line);
        for (const std::string& p : checkRoads(shape, line)) problems.push_back(p);
        for (const std::string& p : problems) std::fprintf(stderr, "plonko_assetgen: %s: %s\n", shape.stem, p.c_str());
        if (!problems.empty()) {
            ok = false;
            continue;
        }
        const std::string stem = dir + "/" + shape.stem;
        const std::vector<uint8_t> map = makeCourseMap(shape, line);
        ok = ok && report(writeBytes(stem + ".cd", map, error), error);
        ok = ok && report(writeBytes(stem + ".hd", makeHeights(shape, line), error), error);
        ok = ok && report(writeBmp24(stem + ".bmp", makeCoursePicture(shape, line, map), error), error);
        std::printf("%s: lap %.1f units\n", shape.stem, line.length);
    }
    releaseFonts(fonts);
    return ok ? 0 : 1;
}
