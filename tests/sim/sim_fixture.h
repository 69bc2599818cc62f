// Small worlds for the simulation tests: a game with a hand-made course, carts put down by
// hand, and a closed fixture track bordered by rough ground with the three zones across it.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

#include "shell/game.h"
#include "shell/platform.h"
#include "sim/random.h"
#include "sim/start_grid.h"

namespace simtest {

constexpr double kCellSize = 0.46075;

// Value-initialised, so every field starts at zero: flat ground at 0, ordinary track.
inline std::unique_ptr<Game> makeGame() { return std::make_unique<Game>(); }

inline int cellRow(double z) { return static_cast<int>((z + 60.0) / kCellSize); }

// Writes the course-map cell under (x, z).
inline void setCell(Game& game, double x, double z, uint8_t value) {
    game.course.courseMap[cellRow(z) * 256 + cellRow(x)] = value;
}

// Every cell whose centre lies in [x0, x1] x [z0, z1].
inline void fillCells(Game& game, double x0, double z0, double x1, double z1, uint8_t value) {
    for (int row = 0; row < 256; ++row) {
        for (int col = 0; col < 256; ++col) {
            const double cx = (col + 0.5) * kCellSize - 60.0;
            const double cz = (row + 0.5) * kCellSize - 60.0;
            if (cx >= x0 && cx <= x1 && cz >= z0 && cz <= z1) {
                game.course.courseMap[row * 256 + col] = value;
            }
        }
    }
}

inline void fillHeights(Game& game, uint8_t value) {
    for (uint8_t& h : game.course.heightGrid) h = value;
}

// A cart standing at (x, z) on the ground, driver 1, in the first free slot.
inline Cart& putCart(Game& game, float x, float z, float heading = 0.0f, int driver = 1) {
    const int32_t slot = placeCart(game, x, -1.0f, z, heading, driver);
    return game.sim.carts[slot < 0 ? 0 : slot];
}

// The fixture track: a rounded rectangle whose centre line runs 12 units outside the core
// x in [-18.5, 18.5], z in [-24, 24], so the right straight passes through the start grid at
// x = 30.5. The track is 8 units wide; everything off it is rough ground. Driven from the grid
// (heading +z) the zones come in the order 2 (right straight), 3 (left), 4 (bottom). Heights
// roll gently so that carts climb, crest and land.
inline void buildFixtureTrack(Game& game) {
    for (int row = 0; row < 256; ++row) {
        for (int col = 0; col < 256; ++col) {
            const double x = (col + 0.5) * kCellSize - 60.0;
            const double z = (row + 0.5) * kCellSize - 60.0;
            const double ox = std::fmax(std::fabs(x) - 18.5, 0.0);
            const double oz = std::fmax(std::fabs(z) - 24.0, 0.0);
            const double d = std::sqrt(ox * ox + oz * oz);
            uint8_t value = 0;
            if (d < 8.0 || d > 16.0) {
                value = 1;
            } else if (x > 0 && z >= -11.0 && z <= -10.0) {
                value = 2;
            } else if (x < 0 && z >= 0.0 && z <= 1.0) {
                value = 3;
            } else if (z < 0 && x >= 0.0 && x <= 1.0) {
                value = 4;
            }
            game.course.courseMap[row * 256 + col] = value;
        }
    }
    for (int j = 0; j < 60; ++j) {
        for (int i = 0; i < 60; ++i) {
            const double h = 60.0 + 40.0 * std::sin(i * 0.35) * std::sin(j * 0.27);
            game.course.heightGrid[j * 60 + i] = static_cast<uint8_t>(h);
        }
    }
}

// Enough of a platform for the race reset: a calendar that never moves.
class StillPlatform : public Platform {
public:
    uint32_t milliseconds() override { return 0; }
    int64_t calendarSeconds() override { return 1; }
    bool keyDown(int) override { return false; }
    bool readController(JoyState&) override { return false; }
    void showInformationBox(const char*, const char*) override {}
    void onPacingTurn() override {}
    bool pumpMessage(ShellState&) override { return false; }
};

// The generator after `draws` more draws, to say how many a step took.
inline uint32_t stateAfter(RandomGenerator random, int draws) {
    for (int k = 0; k < draws; ++k) nextRandom(random);
    return random.state;
}

}  // namespace simtest
