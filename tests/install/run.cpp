/*
 * Runs a shell command with its two output streams sent to files in a scratch folder, then reads
 * the files back beside the exit status. The scratch folder must outlive both reads, so the result
 * is filled before it goes away.
 */
#include "run.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

RunResult runCommand(const std::string& command, const std::filesystem::path& folder) {
    TempFolder scratch;
    const std::filesystem::path out = scratch.path / "out", err = scratch.path / "err";
    std::string line;
    if (!folder.empty()) line = "cd " + shellQuote(folder.string()) + " && ";
    line += "( " + command + " ) >" + shellQuote(out.string()) + " 2>" + shellQuote(err.string());
    RunResult result;
    const int raw = std::system(line.c_str());
    // The raw value is a wait status: on Linux an exit code of 3 arrives as 768, and WEXITSTATUS
    // turns it back into 3.
    if (raw != -1 && WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
    result.out = readWhole(out);
    result.err = readWhole(err);
    return result;
}

std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // Close, escaped quote, reopen: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "plonko-install-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary folder");
    path = pattern;
}

TempFolder::~TempFolder() {
    std::error_code error;
    std::filesystem::remove_all(path, error);
}
