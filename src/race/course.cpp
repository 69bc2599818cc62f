// The course table's files and the two grids they fill: the 256 x 256 course map (rough
// ground and the three sector zones) and the 60 x 60 height grid the ground is built from.
// Course files are raw byte arrays with no header: only their first bytes count.
#include "race/course.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/data_file.h"

namespace {

constexpr int kGridSide = 60;
constexpr double kSampleStep = 2.0;    // world units between height samples
constexpr double kGridOrigin = 60.0;   // both grids start at x = z = -60
constexpr double kMapCellSize = 0.46075;
constexpr int kMapSide = 256;

// Reads up to `size` bytes of `path` into `buffer`. A short file leaves the rest of the
// buffer as it was (the previous course shows through) and a long one is cut; either is
// said on stderr, since a course file of the wrong size is almost always a damaged one. A
// file that cannot be opened (missing, or not a regular file) is never read, and the
// buffer is cleared so the course drives as flat, ordinary ground rather than as a mix of
// two courses.
void readCourseFile(const std::string& path, uint8_t* buffer, size_t size) {
    long long length = 0;
    std::string error;
    std::FILE* file = openDataFile(path, length, error);
    if (file == nullptr) {
        std::fprintf(stderr, "plonko: cannot open course file %s: %s\n", path.c_str(),
                     error.c_str());
        std::memset(buffer, 0, size);
        return;
    }
    if (length != static_cast<long long>(size)) {
        std::fprintf(stderr, "plonko: course file %s is %lld bytes, expected %zu\n",
                     path.c_str(), length, size);
    }
    size_t got = std::fread(buffer, 1, size, file);
    if (got < size && std::ferror(file)) {
        std::fprintf(stderr, "plonko: cannot read course file %s: %s\n", path.c_str(),
                     std::strerror(errno));
    }
    std::fclose(file);
}

// Grid offset u = coordinate + 60, kept inside [0, 118) so that the cell and its far corner
// (i + 1, j + 1) are real samples. Items can slide off the course and a NaN must not turn
// into an index, so a non-finite coordinate counts as the grid's first row or column.
double clampedGridOffset(float coordinate) {
    if (!std::isfinite(coordinate)) return 0.0;
    double u = static_cast<double>(coordinate) + kGridOrigin;
    const double highest = std::nextafter((kGridSide - 1) * kSampleStep, 0.0);
    if (u < 0.0) return 0.0;
    if (u > highest) return highest;
    return u;
}

int clampedMapIndex(float coordinate) {
    if (!std::isfinite(coordinate)) return 0;
    double cell = (static_cast<double>(coordinate) + kGridOrigin) / kMapCellSize;
    if (cell < 0.0) return 0;
    if (cell >= kMapSide - 1) return kMapSide - 1;
    return static_cast<int>(cell);
}

}  // namespace

void loadCourse(Game& game, Device& device) {
    int course = game.race.selectedCourse;
    if (course < 0 || course >= kCourseCount) return;
    const std::string stem = kCourseFiles[course];

    // The picture replaces whatever slot 1 held (the placeholder or the last course). On
    // failure the slot stays empty: showing the previous course's picture over this
    // course's ground would be a lie.
    TextureHandle& slot = game.shell.textures[1];
    if (slot != kNoTexture) device.ReleaseTexture(slot);
    const std::string picture = dataPath(game.shell, (stem + ".bmp").c_str());
    std::string error;
    slot = device.CreateTextureFromFile(picture, error);
    if (slot == kNoTexture) {
        std::fprintf(stderr, "plonko: cannot load course picture %s: %s\n", picture.c_str(),
                     error.empty() ? "unknown error" : error.c_str());
    }

    readCourseFile(dataPath(game.shell, (stem + ".cd").c_str()), game.course.courseMap,
                   sizeof game.course.courseMap);
    readCourseFile(dataPath(game.shell, (stem + ".hd").c_str()), game.course.heightGrid,
                   sizeof game.course.heightGrid);
}

float groundHeight(const CourseData& course, float x, float z, int8_t layer) {
    // There is one height layer; a layer number would point past the buffer, so every
    // layer reads the one grid.
    (void)layer;
    const double u = clampedGridOffset(x);
    const double v = clampedGridOffset(z);
    const int16_t i = static_cast<int16_t>(u / kSampleStep);
    const int16_t j = static_cast<int16_t>(v / kSampleStep);
    const double fx = u - kSampleStep * i;
    const double fz = v - kSampleStep * j;

    auto height = [&course](int a, int b) {
        return course.heightGrid[b * kGridSide + a] * 0.01;
    };

    // The cell is split along its (i, j)-(i + 1, j + 1) diagonal, the same two triangles the
    // ground mesh draws; on the diagonal both planes agree.
    double h;
    if (fx < fz) {
        h = height(i, j) + (height(i + 1, j + 1) - height(i, j + 1)) * fx / 2 +
            (height(i, j + 1) - height(i, j)) * fz / 2;
    } else {
        h = height(i, j) + (height(i + 1, j) - height(i, j)) * fx / 2 +
            (height(i + 1, j + 1) - height(i + 1, j)) * fz / 2;
    }
    return static_cast<float>(h);
}

uint8_t courseMapCell(const CourseData& course, float x, float z) {
    // Carts and the drivers' probes stay well inside the map; the clamp only keeps a stray
    // position from indexing outside the 64 KB.
    const int row = clampedMapIndex(z);
    const int column = clampedMapIndex(x);
    return course.courseMap[row * kMapSide + column];
}
