// A platform double for whole-frame tests: a millisecond timer the test drives, keys the
// test holds, a controller reading and a log of information boxes and pacing turns.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "shell/platform.h"
#include "shell/shell_state.h"

class FakePlatform : public Platform {
public:
    uint32_t now = 0;              // what milliseconds() returns
    uint32_t msPerPacingTurn = 1;  // how far one turn of the pacing wait moves the timer
    std::deque<uint32_t> readings; // when not empty, milliseconds() takes from here first
    int64_t seconds = 0;
    std::set<int> down;            // virtual keys held
    bool controllerReads = true;
    JoyState joy{};
    int pacingTurns = 0;
    std::vector<uint32_t> leftAtTurns;  // what each pacing turn was told was left
    int controllerReadsMade = 0;
    std::vector<std::string> boxes;  // "title|text"
    // Message queue: each entry is run by one pumpMessage turn.
    std::deque<std::function<void(ShellState&)>> messages;
    int pumps = 0;

    FakePlatform() { joy.lX = joy.lY = 32767; }

    uint32_t milliseconds() override {
        if (!readings.empty()) {
            now = readings.front();
            readings.pop_front();
        }
        return now;
    }
    int64_t calendarSeconds() override { return seconds; }
    bool keyDown(int virtualKey) override { return down.count(virtualKey) != 0; }
    bool readController(JoyState& state) override {
        ++controllerReadsMade;
        if (!controllerReads) return false;
        state = joy;
        return true;
    }
    void showInformationBox(const char* title, const char* text) override {
        boxes.push_back(std::string(title) + "|" + text);
    }
    void onPacingTurn() override {
        ++pacingTurns;
        now += msPerPacingTurn;
    }
    void pacingTurn(uint32_t millisecondsLeft) override {
        leftAtTurns.push_back(millisecondsLeft);
        Platform::pacingTurn(millisecondsLeft);
    }
    bool pumpMessage(ShellState& shell) override {
        ++pumps;
        if (messages.empty()) return false;
        auto message = std::move(messages.front());
        messages.pop_front();
        message(shell);
        return true;
    }
};
