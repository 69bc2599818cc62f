// Saving presented frames as PNG files: the frames named on the command line
// (--screenshot PATTERN --shot-at N[,N...]) and the numbered shots the window takes on F12.
// A picture is saved as presented, after the whole frame is composed, so it is exactly what
// the player saw.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "frontend/options.h"
#include "shell/device.h"
#include "shell/game.h"

// Checks PATTERN: "%d" (at most once) stands for the frame number and "%%" for a percent
// sign; any other '%' is refused. The pattern is never used as a printf format.
bool checkScreenshotPattern(const std::string& pattern, std::string& error);

// The file name of frame `frame` under a pattern that passed checkScreenshotPattern.
std::string screenshotPath(const std::string& pattern, int64_t frame);
// The same with the frame named by text ("300.5" for a picture between two steps).
std::string screenshotPath(const std::string& pattern, const std::string& frame);

// When the options ask for screenshots, hooks the presenter of `device` (which must then be
// the software device) so that presenting a frame whose game.clock.frameNumber is in the
// shot list also writes it; the presenter already installed keeps running after. A picture
// that cannot be written is reported on stderr and the game goes on. Returns false, after
// printing one line on stderr, when the options are unusable: a bad pattern, only one of the
// two options, several frames into one file, or a device that keeps no pixels (--nodraw).
// Both `device` and `game` must outlive the run.
//
// Shots between two steps (--shot-at N.F) are composed after step N + 1 from the two steps'
// states as their own pictures showed them, the way smooth motion places the world, and
// written without being presented: the front end calls `afterFrame`, which this fills, after
// every frame, with the device the game draws through (`device` or one in front of it).
// Without a place to put that hook such shots are refused.
bool installScreenshots(const Options& options, Device& device, const Game& game,
                        std::function<void(Device&)>* afterFrame = nullptr);

// Writes the width x height picture to "plonko-0001.png" or the next free number in
// `directory` ("" is the working directory). Fills savedPath, or error with a reason.
bool saveNumberedScreenshot(const uint32_t* pixels, int width, int height,
                            std::string& savedPath, std::string& error,
                            const std::string& directory = "");
