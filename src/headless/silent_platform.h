// A platform with nothing live behind it: no time passes, no key is down, no box shows, no
// message waits. For runs whose every answer comes from elsewhere (a recording being played).
#pragma once

#include "shell/platform.h"

class SilentPlatform : public Platform {
public:
    uint32_t milliseconds() override { return 0; }
    int64_t calendarSeconds() override { return 0; }
    bool keyDown(int) override { return false; }
    bool readController(JoyState&) override { return false; }
    void showInformationBox(const char*, const char*) override {}
    void onPacingTurn() override {}
    bool pumpMessage(ShellState&) override { return false; }
};
