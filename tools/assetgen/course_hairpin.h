// The hairpin roads of a course beside its straights, and the teeth of rough that send a cart
// coming the wrong way into them. A computer driver knows nothing of direction, so the only
// thing that can tell the two ways apart is the map itself: shapes that are not the same when
// turned half round, met differently by a cart going either way.
#pragma once

#include <cstdint>
#include <vector>

#include "course_shape.h"

// Where the track is at one lap distance: the centre-line point, the direction of travel and the
// unit vector to its right.
struct TrackFrame {
    Vec2 origin;
    Vec2 forward;
    Vec2 right;
};
TrackFrame trackFrame(const CentreLine& line, double along);

// Lap distance from a hairpin's first mouth to its second.
double hairpinMouthGap(const Hairpin& hairpin);
// The hairpin's centre line, from the first mouth round to the second, a point every ~0.25 units.
std::vector<Vec2> hairpinLine(const CentreLine& line, const Hairpin& hairpin);

// A polygon in track coordinates: lap distance (relative to a base) and distance right of the
// centre line (negative to the left). Cells near the track that fall inside and hold one of the
// values in over get value.
struct TrackPoint {
    double along;
    double rightward;
};
void paintTrackPolygon(std::vector<uint8_t>& map, const TrackField& field, const CentreLine& line, double base,
                       const std::vector<TrackPoint>& polygon, uint8_t value, const std::vector<uint8_t>& over);

// Opposite each mouth a tooth of rough on the far edge of the track. A cart coming the wrong way
// meets the tooth's long slanting face: its probes on that side find rough while the mouth shows
// road on the other, so it steers over into the leg, which carries it round. A cart going the
// race way meets the tooth's square back, is set towards the middle of the track and drives past
// the mouth, which it meets from behind. Without the teeth nearly every wrong-way cart drives
// straight past both mouths.
// The lap distances of a hairpin's two mouths.
std::vector<double> hairpinMouths(const Hairpin& hairpin);
// One tooth in track coordinates relative to its mouth: the square back's outer corner, then the
// start of the slanted face on the edge, the point, and the back's corner beyond the edge.
std::vector<TrackPoint> toothShape(double trackHalfWidth, const Hairpin& hairpin);
// A track-coordinate point in the world.
Vec2 trackPointAt(const CentreLine& line, double base, TrackPoint p);

void addHairpinTeeth(std::vector<uint8_t>& map, const TrackField& field, const CentreLine& line, double trackHalfWidth,
                     const Hairpin& hairpin);
