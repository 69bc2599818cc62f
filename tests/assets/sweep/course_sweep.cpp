// plonko_course_sweep: the game's own simulation, run in this process without drawing, to show
// that a course brings every computer cart home. Three checks, each over many short runs spread
// over the machine's cores:
//   races    DATA STEM FIRST_SEED COUNT   whole races from consecutive seeds, all eight carts
//                                          under the computer drivers; every cart must make its
//                                          ten passes within 7000 frames
//   anywhere DATA STEM [SHIFT [TURN]]      one cart at rest on off-track points all over the
//                                          ground, eight headings each; it must make a pass in
//                                          the race direction within 1500 frames. SHIFT moves
//                                          the lattice of points (units, both axes) and TURN
//                                          every heading (radians), to tell a course that
//                                          brings carts back from one that suits the lattice
//   wrongway DATA STEM                     one cart at rest on the racing line facing backwards
//                                          at 16 points round the lap; the same
//   path DATA STEM X Z HEADING DRIVER [SEED]  one such run, the cart's pose every frame (the
//                                          failure lines say which driver and seed a run had)
//   racepath DATA STEM SEED CART           one race, that cart's pose and passes every frame
// Each prints one line per failure and a closing "summary" line; the exit status is 0 only when
// every run passed. Built optimised on its own (the suite's sanitized build would take hours).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "race/course.h"
#include "race/race_flow.h"
#include "headless/silent_platform.h"
#include "shell/platform.h"
#include "sim/random.h"
#include "sim/simulation.h"
#include "sim/start_grid.h"

namespace {

constexpr int kRaceFrames = 7000;
constexpr int kRecoveryFrames = 1500;
constexpr int kFinishPasses = 10;
// The random seeds of the recovery runs: run i of a check is seeded with its first seed + i.
constexpr uint32_t kAnywhereSeed = 1000, kWrongWaySeed = 2000;
constexpr double kPi = 3.14159265358979323846;

bool readWhole(const std::string& path, uint8_t* buffer, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    const size_t got = std::fread(buffer, 1, size, f);
    std::fclose(f);
    return got == size;
}

// One frame of the race mode's simulation, in the game's order. The camera and the player's
// keys do not matter: the autopilot drives the player's cart too.
void simulateFrame(Game& game) {
    driveComputerCarts(game);
    updateItems(game);
    updateCarts(game);
}

std::unique_ptr<Game> newGame(const CourseData& course) {
    auto game = std::make_unique<Game>();  // value-initialised: all zero
    game->course = course;
    game->tweaks.autopilot = true;
    game->tweaks.fixedSeed = true;
    game->race.gameMode = modeRace;
    return game;
}

struct RaceRun {
    int finish[kCartCount] = {};  // frame of the tenth pass, 0 if never
    int bestLap = 0;              // fastest lap of any cart, frames (passes 1-4, 4-7, 7-10)
    std::vector<float> lineX, lineZ, lineHeading;  // cart 1 over its first lap, every frame
};

RaceRun runRace(const CourseData& course, uint32_t seed, bool keepLine, int follow = -1) {
    auto game = newGame(course);
    game->tweaks.seed = seed;
    // The race reset asks the platform for nothing but the calendar second, and only without a
    // fixed seed: the silent platform answers it.
    SilentPlatform platform;
    resetRace(*game, platform);
    RaceRun run;
    int passFrame[kCartCount][kFinishPasses + 1] = {};
    for (int frame = 1; frame <= kRaceFrames; ++frame) {
        simulateFrame(*game);
        if (follow >= 0) {
            const Cart& c = game->sim.carts[follow];
            std::printf("%d %.3f %.3f %.3f %d\n", frame, c.x, c.z, c.heading, c.passes);
        }
        bool all = true;
        for (int k = 0; k < kCartCount; ++k) {
            const Cart& c = game->sim.carts[k];
            const int p = std::min<int>(c.passes, kFinishPasses);
            if (p >= 1 && passFrame[k][p] == 0) passFrame[k][p] = frame;
            if (p >= kFinishPasses && run.finish[k] == 0) run.finish[k] = frame;
            all = all && run.finish[k] != 0;
        }
        if (keepLine && passFrame[1][1] != 0 && passFrame[1][4] == 0) {
            const Cart& c = game->sim.carts[1];
            run.lineX.push_back(c.x);
            run.lineZ.push_back(c.z);
            run.lineHeading.push_back(c.heading);
        }
        if (all) break;
    }
    for (int k = 0; k < kCartCount; ++k) {
        for (int lap = 0; lap < 3; ++lap) {
            const int a = passFrame[k][1 + 3 * lap], b = passFrame[k][4 + 3 * lap];
            if (a == 0 || b == 0) continue;
            if (run.bestLap == 0 || b - a < run.bestLap) run.bestLap = b - a;
        }
    }
    return run;
}

// Frames until a lone computer cart placed at rest makes a pass in the race direction, 0 if it
// does not within the limit. A pass in the race direction is a sector zone entered while the
// cart moves the way the lap runs there (the reference lap's direction at its nearest point):
// what the game would count as a pass had the cart been expecting that zone. A cart going the
// wrong way enters the zones moving against the lap and makes none.
struct Stranded {
    float x = 0, z = 0;  // where the cart was when time ran out
};

// The reference lap as a guide to the race direction: its points and the direction of travel
// at each.
struct LapDirection {
    std::vector<float> x, z, dx, dz;
    explicit LapDirection(const std::vector<float>& lineX, const std::vector<float>& lineZ) : x(lineX), z(lineZ) {
        const size_t n = x.size();
        dx.resize(n);
        dz.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const size_t a = i == 0 ? 0 : i - 1, b = i + 1 == n ? i : i + 1;
            dx[i] = x[b] - x[a];
            dz[i] = z[b] - z[a];
        }
    }
    bool along(float px, float pz, float vx, float vz) const {
        size_t best = 0;
        float bestD = 1e30f;
        for (size_t i = 0; i < x.size(); ++i) {
            const float d = (x[i] - px) * (x[i] - px) + (z[i] - pz) * (z[i] - pz);
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
        return vx * dx[best] + vz * dz[best] > 0;
    }
};

int recoveryFrames(const CourseData& course, const LapDirection& lap, float x, float z, float heading, int driver,
                   uint32_t seed, Stranded& end, std::FILE* path = nullptr) {
    auto game = newGame(course);
    seedRandom(game->sim.random, seed);
    game->sim.playerCart = placeCart(*game, x, -1.0f, z, heading, driver);
    int lastCell = courseMapCell(game->course, x, z);
    for (int frame = 1; frame <= kRecoveryFrames; ++frame) {
        simulateFrame(*game);
        const Cart& c = game->sim.carts[0];
        if (path) std::fprintf(path, "%d %.3f %.3f %.3f\n", frame, c.x, c.z, c.heading);
        const int cell = courseMapCell(game->course, c.x, c.z);
        const bool entered = cell >= 2 && cell <= 4 && cell != lastCell;
        lastCell = cell;
        if (entered && lap.along(c.x, c.z, c.velX, c.velZ)) return frame;
    }
    end.x = game->sim.carts[0].x;
    end.z = game->sim.carts[0].z;
    return 0;
}

// Runs job(i) for i in 0..count-1 on every core.
void parallelFor(int count, const std::function<void(int)>& job) {
    std::atomic<int> next{0};
    const int threads = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(), 64));
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&] {
            for (int i = next++; i < count; i = next++) job(i);
        });
    }
    for (auto& t : pool) t.join();
}

int checkRaces(const CourseData& course, const char* stem, uint32_t firstSeed, int count) {
    std::vector<RaceRun> runs(count);
    parallelFor(count, [&](int i) { runs[i] = runRace(course, firstSeed + i, false); });
    int lost = 0, racesWithLoss = 0, worst = 0, bestLap = 0;
    for (int i = 0; i < count; ++i) {
        int lostHere = 0;
        for (int k = 0; k < kCartCount; ++k) {
            if (runs[i].finish[k] == 0) {
                ++lostHere;
                std::printf("lost %s seed %u cart %d\n", stem, firstSeed + i, k);
            } else {
                worst = std::max(worst, runs[i].finish[k]);
            }
        }
        std::printf("race %s seed %u finish", stem, firstSeed + i);
        for (int k = 0; k < kCartCount; ++k) std::printf(" %d", runs[i].finish[k]);
        std::printf("\n");
        lost += lostHere;
        racesWithLoss += lostHere > 0;
        if (runs[i].bestLap > 0 && (bestLap == 0 || runs[i].bestLap < bestLap)) bestLap = runs[i].bestLap;
    }
    std::printf("summary races %s races %d lost %d races_with_loss %d latest_finish %d best_lap %d\n", stem, count, lost,
                racesWithLoss, worst, bestLap);
    return lost == 0 ? 0 : 1;
}

// A reference lap to place carts by: cart 1's line in the race of seed 1.
bool referenceLine(const CourseData& course, RaceRun& run) {
    run = runRace(course, 1, true);
    return run.lineX.size() > 100;
}

int report(const char* kind, const char* stem, int runs, int points, const std::vector<int>& frames,
           const std::vector<float>& x, const std::vector<float>& z, const std::vector<float>& heading,
           const std::vector<Stranded>& ends, uint32_t firstSeed) {
    int failed = 0, worst = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i] == 0) {
            ++failed;
            std::printf("stranded %s %s x %.2f z %.2f heading %.3f, still at x %.2f z %.2f (driver %zu seed %zu)\n", kind,
                        stem, x[i], z[i], heading[i], ends[i].x, ends[i].z, 1 + i % kCartCount, firstSeed + i);
        }
        worst = std::max(worst, frames[i]);
    }
    std::printf("summary %s %s points %d runs %d failed %d worst %d\n", kind, stem, points, runs, failed, worst);
    return failed == 0 && runs > 0 ? 0 : 1;
}

// Off-track points: a square lattice over the ground inside the bound, keeping those more than
// 5 units from the reference lap.
int checkAnywhere(const CourseData& course, const char* stem, double shift, double turn) {
    RaceRun line;
    if (!referenceLine(course, line)) {
        std::printf("summary anywhere %s no reference lap\n", stem);
        return 1;
    }
    std::vector<float> px, pz;
    for (double z = -42 + shift; z <= 42.01; z += 6) {
        for (double x = -42 + shift; x <= 42.01; x += 6) {
            double nearest = 1e9;
            for (size_t i = 0; i < line.lineX.size(); ++i)
                nearest = std::min(nearest, std::hypot(line.lineX[i] - x, line.lineZ[i] - z));
            if (nearest < 5) continue;
            px.push_back(static_cast<float>(x));
            pz.push_back(static_cast<float>(z));
        }
    }
    const LapDirection lap(line.lineX, line.lineZ);
    const int points = static_cast<int>(px.size());
    std::vector<float> x, z, heading;
    for (int p = 0; p < points; ++p) {
        for (int k = 0; k < 8; ++k) {
            x.push_back(px[p]);
            z.push_back(pz[p]);
            heading.push_back(static_cast<float>(k * kPi / 4 + turn));
        }
    }
    std::vector<int> frames(x.size());
    std::vector<Stranded> ends(x.size());
    parallelFor(static_cast<int>(x.size()), [&](int i) {
        frames[i] = recoveryFrames(course, lap, x[i], z[i], heading[i], 1 + i % kCartCount, kAnywhereSeed + i, ends[i]);
    });
    return report("anywhere", stem, static_cast<int>(x.size()), points, frames, x, z, heading, ends, kAnywhereSeed);
}

int checkWrongWay(const CourseData& course, const char* stem) {
    RaceRun line;
    if (!referenceLine(course, line)) {
        std::printf("summary wrongway %s no reference lap\n", stem);
        return 1;
    }
    const LapDirection lap(line.lineX, line.lineZ);
    std::vector<float> x, z, heading;
    const size_t n = line.lineX.size();
    for (int k = 0; k < 16; ++k) {
        const size_t i = n * k / 16;
        x.push_back(line.lineX[i]);
        z.push_back(line.lineZ[i]);
        heading.push_back(static_cast<float>(line.lineHeading[i] + kPi));
    }
    std::vector<int> frames(x.size());
    std::vector<Stranded> ends(x.size());
    parallelFor(static_cast<int>(x.size()), [&](int i) {
        frames[i] = recoveryFrames(course, lap, x[i], z[i], heading[i], 1 + i % kCartCount, kWrongWaySeed + i, ends[i]);
    });
    return report("wrongway", stem, static_cast<int>(x.size()), 16, frames, x, z, heading, ends, kWrongWaySeed);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: plonko_course_sweep races DATA STEM FIRST_SEED COUNT\n"
                     "       plonko_course_sweep anywhere DATA STEM [SHIFT [TURN]]\n"
                     "       plonko_course_sweep wrongway DATA STEM\n");
        return 2;
    }
    const std::string kind = argv[1], dir = argv[2], stem = argv[3];
    auto course = std::make_unique<CourseData>();
    if (!readWhole(dir + "/" + stem + ".cd", course->courseMap, kCourseMapSize) ||
        !readWhole(dir + "/" + stem + ".hd", course->heightGrid, kHeightGridSize)) {
        std::fprintf(stderr, "plonko_course_sweep: cannot read the course files of %s in %s\n", stem.c_str(), dir.c_str());
        return 2;
    }
    if (kind == "races" && argc == 6) {
        return checkRaces(*course, stem.c_str(), static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 10)),
                          std::atoi(argv[5]));
    }
    if (kind == "racepath" && argc == 6) {
        runRace(*course, static_cast<uint32_t>(std::atoi(argv[4])), false, std::atoi(argv[5]));
        return 0;
    }
    if (kind == "path" && (argc == 8 || argc == 9)) {
        // One recovery run, its cart's position every frame: for looking at a failure.
        RaceRun line;
        if (!referenceLine(*course, line)) return 1;
        const LapDirection lap(line.lineX, line.lineZ);
        Stranded end;
        const int frames = recoveryFrames(*course, lap, std::strtof(argv[4], nullptr), std::strtof(argv[5], nullptr),
                                          std::strtof(argv[6], nullptr), std::atoi(argv[7]),
                                          argc == 9 ? static_cast<uint32_t>(std::strtoul(argv[8], nullptr, 10)) : 1, end, stdout);
        std::printf("# frames %d\n", frames);
        return frames > 0 ? 0 : 1;
    }
    if (kind == "anywhere" && argc <= 6) {
        const double shift = argc > 4 ? std::strtod(argv[4], nullptr) : 0.0;
        const double turn = argc > 5 ? std::strtod(argv[5], nullptr) : 0.0;
        if (shift < 0 || shift >= 6) {
            std::fprintf(stderr, "plonko_course_sweep: the lattice shift must be at least 0 and under 6\n");
            return 2;
        }
        return checkAnywhere(*course, stem.c_str(), shift, turn);
    }
    if (kind == "wrongway") return checkWrongWay(*course, stem.c_str());
    std::fprintf(stderr, "plonko_course_sweep: unknown check %s, or the wrong number of arguments for it\n", kind.c_str());
    return 2;
}
