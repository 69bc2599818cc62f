// The five courses as the simulation and the computer drivers will meet them, checked from the
// generated files alone: the grid stands on track, each sector zone cuts the whole track, the
// track is enclosed by rough ground wide enough for the drivers' probes, it stays inside the
// bound, its surface is smooth, only the figure-eight crosses itself, every road off the
// track leads back to it, and the fence lane along the bound and the aprons past it near the
// corners keep clear of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

#include "data_files.h"
#include "race/course.h"

using namespace assets_test;

namespace {

constexpr int kN = 256;
constexpr double kCell = 0.46075;
constexpr uint8_t kRoadCell = 10;  // ordinary ground of the roads off the track
constexpr uint8_t kFenceLaneCell = 11;  // ordinary ground along the bound, apart from the track
constexpr uint8_t kCornerApronCell = 12;  // ordinary ground just past the bound near the corners
constexpr uint8_t kParkingBayCell = 13;   // ordinary ground in the rough, clear of the track
constexpr double kRoadStep = 0.1;

struct CourseCase {
    const char* stem;
    bool crossesItself;
    double steepestStep;  // largest height change between neighbouring track cells
    int turningLoops;     // roads off the track that end in a ring
    int hairpins;         // roads beside the track that rejoin it, drawn as track
    double laneLean;      // how far the fence lane's inner edge leans either way of 3 units
    double lanePeriod;    // and over how many units along a side it runs from shallow to deep
};

void PrintTo(const CourseCase& c, std::ostream* os) { *os << c.stem; }

int cellIndex(int column, int row) { return row * kN + column; }
double cellCentre(int i) { return -60.0 + (i + 0.5) * kCell; }

// The driveable region: every cell reachable from the grid without crossing rough ground.
std::vector<uint8_t> trackRegion(const CourseData& course) {
    std::vector<uint8_t> in(kN * kN, 0);
    std::deque<int> open;
    const int start = cellIndex(static_cast<int>((30.5 + 60) / kCell), static_cast<int>((-19.0 + 60) / kCell));
    in[start] = 1;
    open.push_back(start);
    while (!open.empty()) {
        const int i = open.front();
        open.pop_front();
        const int c = i % kN, r = i / kN;
        const int next[4][2] = {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}};
        for (const auto& n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= kN || n[1] >= kN) continue;
            const int j = cellIndex(n[0], n[1]);
            if (in[j] || course.courseMap[j] == 1) continue;
            in[j] = 1;
            open.push_back(j);
        }
    }
    return in;
}

// Labels the 4-connected components of the cells for which keep() holds inside a window.
template <typename Keep>
std::vector<int> components(int c0, int r0, int c1, int r1, Keep keep, int& count) {
    std::vector<int> label(kN * kN, -1);
    count = 0;
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            const int i = cellIndex(c, r);
            if (label[i] >= 0 || !keep(i)) continue;
            std::deque<int> open{i};
            label[i] = count;
            while (!open.empty()) {
                const int j = open.front();
                open.pop_front();
                const int jc = j % kN, jr = j / kN;
                const int next[4][2] = {{jc + 1, jr}, {jc - 1, jr}, {jc, jr + 1}, {jc, jr - 1}};
                for (const auto& n : next) {
                    if (n[0] < c0 || n[1] < r0 || n[0] > c1 || n[1] > r1) continue;
                    const int k = cellIndex(n[0], n[1]);
                    if (label[k] >= 0 || !keep(k)) continue;
                    label[k] = count;
                    open.push_back(k);
                }
            }
            ++count;
        }
    }
    return label;
}

class Courses : public ::testing::TestWithParam<CourseCase> {
protected:
    void SetUp() override {
        course = std::make_unique<CourseData>();
        ASSERT_TRUE(loadCourseData(builtDataDir(), GetParam().stem, *course)) << GetParam().stem;
        track = trackRegion(*course);
    }
    // True if any track cell lies within `distance` units of cell (c, r).
    bool trackWithin(int c, int r, double distance) const {
        const int reach = static_cast<int>(std::ceil(distance / kCell));
        for (int dr = -reach; dr <= reach; ++dr) {
            for (int dc = -reach; dc <= reach; ++dc) {
                if ((dr * dr + dc * dc) * kCell * kCell > distance * distance) continue;
                if (track[cellIndex(c + dc, r + dr)]) return true;
            }
        }
        return false;
    }
    std::unique_ptr<CourseData> course;
    std::vector<uint8_t> track;
};

}  // namespace

TEST_P(Courses, GridStandsOnOrdinaryTrack) {
    const double gridX[8] = {31, 30, 31, 30, 31, 30, 31, 30};
    const double gridZ[8] = {-23, -15, -16, -17, -18, -19, -20, -21};
    for (int k = 0; k < 8; ++k) {
        // The cart's own cell and the corners of its footprint.
        for (double dx : {-0.15, 0.0, 0.15}) {
            for (double dz : {-0.21, 0.0, 0.21}) {
                const uint8_t v = courseMapCell(*course, static_cast<float>(gridX[k] + dx), static_cast<float>(gridZ[k] + dz));
                EXPECT_TRUE(v == 0 || v > 4) << "grid place " << k << " stands on map value " << int(v);
            }
        }
    }
}

// Each zone band, seen in a window around it, must split the track into exactly two pieces (the
// ground before it and after it) and be at least three cells thick between them, so a cart at
// top speed (0.2 a frame, under half a cell) always lands in it.
TEST_P(Courses, EveryZoneBandCutsTheWholeTrack) {
    for (int zone = 2; zone <= 4; ++zone) {
        int c0 = kN, r0 = kN, c1 = -1, r1 = -1, cells = 0;
        for (int i = 0; i < kN * kN; ++i) {
            if (course->courseMap[i] != zone) continue;
            ++cells;
            c0 = std::min(c0, i % kN), c1 = std::max(c1, i % kN);
            r0 = std::min(r0, i / kN), r1 = std::max(r1, i / kN);
        }
        ASSERT_GT(cells, 0) << "zone " << zone << " is missing";
        c0 = std::max(0, c0 - 12), r0 = std::max(0, r0 - 12), c1 = std::min(kN - 1, c1 + 12), r1 = std::min(kN - 1, r1 + 12);
        int count = 0;
        const std::vector<int> label = components(
            c0, r0, c1, r1, [&](int i) { return track[i] && course->courseMap[i] != zone; }, count);
        // The pieces that touch the band.
        std::vector<int> touching;
        for (int i = 0; i < kN * kN; ++i) {
            if (course->courseMap[i] != zone) continue;
            const int c = i % kN, r = i / kN;
            const int next[4][2] = {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}};
            for (const auto& n : next) {
                const int j = cellIndex(n[0], n[1]);
                if (label[j] >= 0 && std::find(touching.begin(), touching.end(), label[j]) == touching.end()) {
                    touching.push_back(label[j]);
                }
            }
        }
        ASSERT_EQ(touching.size(), 2u) << "zone " << zone << " does not cut the track in two";
        // Thickness: steps through the band from the piece before to the piece after.
        std::vector<int> steps(kN * kN, -1);
        std::deque<int> open;
        for (int i = 0; i < kN * kN; ++i) {
            if (course->courseMap[i] != zone) continue;
            const int c = i % kN, r = i / kN;
            const int next[4][2] = {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}};
            for (const auto& n : next) {
                if (label[cellIndex(n[0], n[1])] == touching[0] && steps[i] < 0) {
                    steps[i] = 1;
                    open.push_back(i);
                }
            }
        }
        int thinnest = 1 << 20;
        while (!open.empty()) {
            const int i = open.front();
            open.pop_front();
            const int c = i % kN, r = i / kN;
            const int next[4][2] = {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}};
            for (const auto& n : next) {
                const int j = cellIndex(n[0], n[1]);
                if (label[j] == touching[1]) thinnest = std::min(thinnest, steps[i]);
                if (course->courseMap[j] == zone && steps[j] < 0) {
                    steps[j] = steps[i] + 1;
                    open.push_back(j);
                }
            }
        }
        EXPECT_GE(thinnest, 3) << "zone " << zone << " is thinner than three cells";
    }
}

// The track is enclosed by rough ground (the flood from the grid never reaches the map's edge or
// the bound), and within the reach of a driver's longest probe, 6 units, of any track cell there
// is only track or rough: a driver never sees ordinary ground beyond the rough band, which would
// pull it off the course. The one exception is a bound bay within 4 units of the bound or past
// it, which keeps only 3.3 units clear (ParkingBaysLieWellClearOfTheTrack): a driver following
// the track sees no further than about 2.8 units past its edge. A road that collects carts at the
// bound runs along it, the bound on its centre line, so its cells reach past the bound by its
// half width. A hairpin may run out through the bound, so that a cart sliding along it sees the
// hairpin's road: past 42 units from the centre there is only such ground, each piece of it
// reaching beyond the bound, and none further out than a probe looks from the bound.
TEST_P(Courses, TrackIsEnclosedByRoughWiderThanTheDriversLook) {
    const int reach = static_cast<int>(std::ceil(6.0 / kCell));
    const auto outward = [](int i) { return std::max(std::fabs(cellCentre(i % kN)), std::fabs(cellCentre(i / kN))); };
    const auto outerTrack = [&](int i) {
        return track[i] && course->courseMap[i] != kRoadCell && outward(i) > 42.0;
    };
    int pieces = 0;
    const std::vector<int> piece = components(0, 0, kN - 1, kN - 1, outerTrack, pieces);
    std::vector<bool> throughBound(static_cast<size_t>(pieces), false);
    for (int i = 0; i < kN * kN; ++i) {
        if (piece[i] >= 0 && outward(i) > 44.0) throughBound[static_cast<size_t>(piece[i])] = true;
    }
    int trackCells = 0;
    for (int i = 0; i < kN * kN; ++i) {
        if (!track[i]) continue;
        ++trackCells;
        const int c = i % kN, r = i / kN;
        const double bound = course->courseMap[i] == kRoadCell ? 44.0 + 1.6 : 44.0 + 6.0;
        ASSERT_LE(std::fabs(cellCentre(c)), bound) << "driveable cell outside the bound at column " << c;
        ASSERT_LE(std::fabs(cellCentre(r)), bound) << "driveable cell outside the bound at row " << r;
        if (piece[i] >= 0) {
            ASSERT_TRUE(throughBound[static_cast<size_t>(piece[i])])
                << "track near the bound that does not run out through it at (" << cellCentre(c) << ", " << cellCentre(r) << ")";
        }
        // No cart stands beyond the bound, so no probe looks out from there.
        if (std::max(std::fabs(cellCentre(c)), std::fabs(cellCentre(r))) > 44.0) continue;
        for (int dr = -reach; dr <= reach; dr += 2) {
            for (int dc = -reach; dc <= reach; dc += 2) {
                if (dr * dr + dc * dc > reach * reach) continue;
                const int j = cellIndex(c + dc, r + dr);
                const bool boundBay = course->courseMap[j] == kParkingBayCell && outward(j) >= 40.0;
                ASSERT_TRUE(track[j] || course->courseMap[j] == 1 || boundBay)
                    << "ordinary ground off the track in a probe's reach near (" << cellCentre(c) << ", " << cellCentre(r) << ")";
            }
        }
    }
    EXPECT_GT(trackCells, 2000);  // a real circuit, not a pocket around the grid
}

// A road's ordinary ground through the rough holds a driver that finds it: one that reached no
// track would keep a lost cart going round on it for good. Every road cell belongs to the
// driveable region, and a course with turning loops has road cells (a course with hairpins only
// has none: they are drawn as track).
TEST_P(Courses, EveryRoadLeadsToTheTrack) {
    int roadCells = 0;
    for (int i = 0; i < kN * kN; ++i) {
        if (course->courseMap[i] != kRoadCell) continue;
        ++roadCells;
        ASSERT_TRUE(track[i]) << "a road cut off from the track at (" << cellCentre(i % kN) << ", " << cellCentre(i / kN) << ")";
    }
    EXPECT_EQ(roadCells > 0, GetParam().turningLoops > 0);
}

// The fence lane turns a cart that crawled off across the rough along the bound instead of
// leaving it pressed there, and its exits send it on inward: ordinary ground only in the 3 units
// (up to 4.5 where its edge leans) inside the bound and on the exit stubs, which reach at most
// 14 units on at 45 degrees from the lane's centre line; none of it within 6.5 units of the
// track or a road (a driver on the track must never see it); on every course some of it, and
// some exits.
TEST_P(Courses, FenceLaneRunsAlongTheBoundClearOfTheTrack) {
    const double deepest = 44.0 - 1.5 - 14.0 * std::sqrt(0.5) - 1.5;
    int laneCells = 0, exitCells = 0;
    for (int i = 0; i < kN * kN; ++i) {
        if (course->courseMap[i] != kFenceLaneCell) continue;
        ++laneCells;
        const int c = i % kN, r = i / kN;
        const double outward = std::max(std::fabs(cellCentre(c)), std::fabs(cellCentre(r)));
        ASSERT_GT(outward, deepest) << "lane cell away from the bound at (" << cellCentre(c) << ", " << cellCentre(r) << ")";
        ASSERT_LT(outward, 44.0) << "lane cell beyond the bound at (" << cellCentre(c) << ", " << cellCentre(r) << ")";
        // Deeper than the lane's own band, leaning edge included: only an exit stub reaches in there.
        exitCells += outward < 41.0 - GetParam().laneLean;
        ASSERT_FALSE(track[i]) << "the lane joins the track at (" << cellCentre(c) << ", " << cellCentre(r) << ")";
        ASSERT_FALSE(trackWithin(c, r, 6.5)) << "lane cell at (" << cellCentre(c) << ", " << cellCentre(r) << ") within 6.5 of the track";
    }
    EXPECT_GT(laneCells, 1000);
    EXPECT_GT(exitCells, 0);
}

// A corner apron turns a cart pressed against the bound before it slides into a corner: ordinary
// ground less than 2.3 units past one side of the bound, along the last 11 units of that side
// before a corner, never in the square beyond the corner, never within 6.5 units of the track.
// Along more of the side a cart riding the lane pressed to the fence would take it for lane and
// miss the exits. Every course has it by most of its corners.
TEST_P(Courses, CornerApronsLieJustPastTheBoundNearTheCorners) {
    int apronCells = 0;
    for (int i = 0; i < kN * kN; ++i) {
        if (course->courseMap[i] != kCornerApronCell) continue;
        ++apronCells;
        const int c = i % kN, r = i / kN;
        const double x = std::fabs(cellCentre(c)), z = std::fabs(cellCentre(r));
        const double across = std::max(x, z), along = std::min(x, z);
        ASSERT_GT(across, 44.0) << "apron inside the bound at (" << cellCentre(c) << ", " << cellCentre(r) << ")";
        ASSERT_LT(across, 44.0 + 2.3) << "apron too deep at (" << cellCentre(c) << ", " << cellCentre(r) << ")";
        ASSERT_LT(along, 44.0) << "apron beyond a corner at (" << cellCentre(c) << ", " << cellCentre(r) << ")";
        ASSERT_GT(along, 44.0 - 11.0) << "apron away from the corners at (" << cellCentre(c) << ", " << cellCentre(r) << ")";
        ASSERT_FALSE(trackWithin(c, r, 6.5)) << "apron at (" << cellCentre(c) << ", " << cellCentre(r) << ") within 6.5 of the track";
    }
    // Eight stretches (two by each corner) of 5 cells by 24 when nothing is cut away.
    EXPECT_GT(apronCells, 8 * 5 * 24 / 2);
}

// A parking bay is ordinary ground in the rough for carts lost there: never within 6.5 units of
// the track or its roads (a driver on the track would see it and steer for it), never further
// out than a probe reaches from the bound. Within 4 units of the bound or past it, where the
// track may run too near the bound for that, a bound bay keeps 3.3 units clear: a driver whose
// first pair of probes is on the track sees at most about 2.8 units past its edge. Every course
// has some.
TEST_P(Courses, ParkingBaysLieWellClearOfTheTrack) {
    int bayCells = 0;
    for (int i = 0; i < kN * kN; ++i) {
        if (course->courseMap[i] != kParkingBayCell) continue;
        ++bayCells;
        const int c = i % kN, r = i / kN;
        const double outward = std::max(std::fabs(cellCentre(c)), std::fabs(cellCentre(r)));
        ASSERT_LT(outward, 50.0) << "bay beyond a probe's reach at (" << cellCentre(c) << ", " << cellCentre(r) << ")";
        const double clearance = outward >= 40.0 ? 3.3 : 6.5;
        ASSERT_FALSE(trackWithin(c, r, clearance))
            << "bay at (" << cellCentre(c) << ", " << cellCentre(r) << ") within " << clearance << " of the track";
    }
    EXPECT_GT(bayCells, 20);
}

// The lane's inner edge: 3 units from the bound along a plain lane; where it leans, a sawtooth
// along each side (its period measured anticlockwise from a corner) between 3 - lean and
// 3 + lean, so a cart crawling square at it meets it with one probe first. Measured inward from
// the bound on all four sides clear of the corners, wherever the lane touches the bound; stubs
// (deeper than 4.5 units) are left out. The clearance from the track and the cuts make some
// places shallower, so most places, not all, must match, and almost none may run deeper.
TEST_P(Courses, FenceLaneEdgeLeansWhereTheCourseSaysSo) {
    const double lean = GetParam().laneLean, period = GetParam().lanePeriod;
    auto width = [lean, period](double x, double z) {
        const bool bySide = 44.0 - std::fabs(x) < 44.0 - std::fabs(z);
        const double along = bySide ? (x > 0 ? z : -z) : (z > 0 ? -x : x);
        const double phase = (along + 44.0) / period;
        return 3.0 - lean + 2 * lean * (phase - std::floor(phase));
    };
    const int outer = static_cast<int>((44.0 + 60.0) / kCell) - 1;  // last cell wholly inside +44
    const int outerLow = static_cast<int>(std::ceil((-44.0 + 60.0) / kCell));  // first inside -44
    int places = 0, matching = 0, deeper = 0;
    double deepHalf = 0, shallowHalf = 0;  // summed depths where the sawtooth is past / short of 3
    int deepPlaces = 0;
    for (int side = 0; side < 4; ++side) {
        for (int t = 0; t < kN; ++t) {
            if (std::fabs(cellCentre(t)) > 40.0) continue;  // clear of the corners
            const int start = side % 2 == 0 ? outer : outerLow, step = side % 2 == 0 ? -1 : 1;
            auto lane = [&](int k) {
                return course->courseMap[side < 2 ? cellIndex(k, t) : cellIndex(t, k)] == kFenceLaneCell;
            };
            if (!lane(start)) continue;
            int k = start;
            while (lane(k + step)) k += step;
            const double depth = (std::abs(k - start) + 1) * kCell;
            if (depth >= 4.6 + kCell) continue;
            const double expected = side < 2 ? width(cellCentre(start), cellCentre(t)) : width(cellCentre(t), cellCentre(start));
            ++places;
            matching += std::fabs(depth - expected) <= kCell;
            deeper += depth > expected + kCell;
            if (expected > 3.0) {
                deepHalf += depth;
                ++deepPlaces;
            } else {
                shallowHalf += depth;
            }
        }
    }
    ASSERT_GT(places, 80) << "too little lane along the bound to measure";
    EXPECT_GT(matching, places * 45 / 100) << "the lane's edge does not follow its width";
    EXPECT_LT(deeper, places * 15 / 100) << "the lane runs deeper than its width";
    // A lean of half a unit is about one cell, inside the tolerance above: the lane must also
    // run deeper on average where its sawtooth is deep.
    if (lean > 0 && deepPlaces > 0 && deepPlaces < places) {
        EXPECT_GT(deepHalf / deepPlaces - shallowHalf / (places - deepPlaces), 0.2) << "the edge does not lean";
    }
}

// Holes in the driveable region: a plain circuit has one (its infield), a figure-eight two, and
// the ring of every turning loop and the inside of every hairpin one more. A road that ran into
// the track where the table does not say, or two roads that met, would close another.
TEST_P(Courses, OnlyTheFigureEightCrossesItself) {
    int count = 0;
    components(0, 0, kN - 1, kN - 1, [&](int i) { return !track[i]; }, count);
    // The outfield is one of the components, every infield and ring another.
    EXPECT_EQ(count - 1, (GetParam().crossesItself ? 2 : 1) + GetParam().turningLoops + GetParam().hairpins);
}

// Neighbouring cells of the driveable region, both on the track or both on a road: the
// largest height change between two such cells, and where it is.
struct Step {
    double height = 0;
    int cell = 0;
};
template <typename Keep>
Step steepestStep(const CourseData& course, const std::vector<uint8_t>& region, Keep keep) {
    Step steepest;
    for (int r = 0; r < kN; ++r) {
        for (int c = 0; c + 1 < kN; ++c) {
            for (const int j : {cellIndex(c + 1, r), cellIndex(c, r + 1 < kN ? r + 1 : r)}) {
                const int i = cellIndex(c, r);
                if (!region[i] || !region[j] || i == j || !keep(course.courseMap[i]) || !keep(course.courseMap[j])) continue;
                const double a = groundHeight(course, static_cast<float>(cellCentre(i % kN)), static_cast<float>(cellCentre(i / kN)), 0);
                const double b = groundHeight(course, static_cast<float>(cellCentre(j % kN)), static_cast<float>(cellCentre(j / kN)), 0);
                if (std::fabs(a - b) > steepest.height) steepest = {std::fabs(a - b), i};
            }
        }
    }
    return steepest;
}

TEST_P(Courses, TrackSurfaceIsSmooth) {
    // Gentle swells change by a few hundredths between cells; a step where two parts of the
    // track meet at different heights, or a ramp steeper than a crest, shows as more.
    const Step onTrack = steepestStep(*course, track, [](uint8_t v) { return v != kRoadCell; });
    EXPECT_LE(onTrack.height, GetParam().steepestStep)
        << "near (" << cellCentre(onTrack.cell % kN) << ", " << cellCentre(onTrack.cell / kN) << ")";
    EXPECT_GT(onTrack.height, 0.0) << "no relief at all";
    // The roads off the track run over the scenery, levelled: no step there a cart would jump.
    const Step road = steepestStep(*course, track, [](uint8_t v) { return v == kRoadCell; });
    EXPECT_LE(road.height, kRoadStep) << "near (" << cellCentre(road.cell % kN) << ", " << cellCentre(road.cell / kN) << ")";
}

// The jump hill has its crests. The high speed link's three hairpins lie level at one height,
// below its start straight where the first one's legs leave it, and a cell there climbs 0.065.
INSTANTIATE_TEST_SUITE_P(All, Courses,
                         ::testing::Values(CourseCase{"i_beach_side", false, 0.06, 1, 1, 0.5, 8},
                                           CourseCase{"i_eight_road", true, 0.06, 0, 3, 0, 16},
                                           CourseCase{"f_high_speed_link", false, 0.065, 0, 3, 0, 16},
                                           CourseCase{"f_jump_hill", false, 0.12, 0, 3, 0, 16},
                                           CourseCase{"h_overdrive_way", false, 0.06, 0, 4, 1.5, 16}),
                         [](const auto& info) { return std::string(info.param.stem); });
