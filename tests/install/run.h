// Running the tools the install tests check with (cmake, cpack, validators, man) and the
// installed program itself, capturing what each prints.
#pragma once

#include <filesystem>
#include <string>

struct RunResult {
    int status = -1;  // the exit status, or -1 when the command did not exit normally
    std::string out;
    std::string err;
};

// Runs command through /bin/sh in folder (the current one when empty).
RunResult runCommand(const std::string& command, const std::filesystem::path& folder = {});

// A word the shell takes as it is, whatever characters it holds.
std::string shellQuote(const std::string& text);

std::string readWhole(const std::filesystem::path& path);

// A fresh empty folder under the system's temporary folder, removed by the destructor.
struct TempFolder {
    std::filesystem::path path;
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};
