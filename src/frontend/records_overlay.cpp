// Places: the course selection draws its course name at y 400 at scale 1.5 (down to y 417),
// so the two record lines go below it at scale 1, ending at y 473; the result screen has its
// texts at y 160 and 220 with the player's cart circling under them, so its line goes at the
// foot of the screen.
#include "frontend/records_overlay.h"

#include <cstdio>

#include "screen/screen_text.h"

namespace {

constexpr float kRecordX = 140.0f;  // the course name's own left edge
constexpr float kFirstLineY = 438.0f;
constexpr float kSecondLineY = 462.0f;
constexpr float kResultLineY = 448.0f;
constexpr float kResultScale = 1.2f;
constexpr uint8_t kAlpha = 255;

// As the race clock is shown: minutes, an apostrophe, seconds padded with a space.
std::string clockText(int32_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%d'%2d", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

std::vector<OverlayLine> recordsOverlayLines(const Game& game, const RecordKeeper& keeper) {
    std::vector<OverlayLine> lines;
    if (!keeper.active()) return lines;
    if (game.race.gameMode == modeCourseSelect) {
        const CourseRecord* r = keeper.recordOf(game.race.selectedCourse);
        if (!r) {
            lines.push_back({kRecordX, kFirstLineY, 1.0f, "NO RECORD YET"});
            return lines;
        }
        lines.push_back({kRecordX, kFirstLineY, 1.0f,
                         "BEST TIME " + clockText(r->bestTime) + "  " + r->timeDay});
        lines.push_back({kRecordX, kSecondLineY, 1.0f,
                         "BEST RANK " + std::to_string(r->bestRank) + "  " + r->rankDay});
    } else if (game.race.gameMode == modeResult) {
        const Improvement got = keeper.shownFinish();
        if (!got.any()) return lines;
        const std::string text = got.time && got.rank ? "NEW RECORD: TIME AND RANK"
                                 : got.time           ? "NEW RECORD TIME"
                                                      : "NEW RECORD RANK";
        // Centred: drawText takes the centre of the first character and a pitch of 13.
        const float width = static_cast<float>(text.size() - 1) * 13.0f * kResultScale;
        lines.push_back({320.0f - width / 2.0f, kResultLineY, kResultScale, text});
    }
    return lines;
}

void drawRecordsOverlay(Device& device, const Game& game, const RecordKeeper& keeper) {
    const std::vector<OverlayLine> lines = recordsOverlayLines(game, keeper);
    if (lines.empty()) return;
    device.SetTexture(0, game.shell.textures[kGlyphSlot]);
    for (const OverlayLine& line : lines)
        drawText(device, line.x, line.y, line.text.c_str(), line.scale, kAlpha);
}

OverlayDevice::OverlayDevice(Device& inner, std::function<void(Device&)> overlay)
    : ForwardingDevice(inner), overlay_(std::move(overlay)) {}

void OverlayDevice::EndScene() {
    if (overlay_) overlay_(inner());
    inner().EndScene();
}

RecordsOnScreen::RecordsOnScreen(const std::string& path, const Game& game, Device& device)
    : keeper_(path), device_(device), overlay_(device, [this, &game](Device& inner) {
          keeper_.afterStep(game);
          drawRecordsOverlay(inner, game, keeper_);
      }) {
    keeper_.open();
}
