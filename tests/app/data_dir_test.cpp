#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "app/data_dir.h"

namespace {

namespace fs = std::filesystem;

// A scratch tree: program/, program/data/ and a working directory, entered for the test.
class DataDir : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("plonko_datadir_" + std::to_string(::getpid()));
        fs::create_directories(root / "bin" / "data");
        fs::create_directories(root / "work");
        fs::create_directories(root / "share" / "plonko");
        saved = fs::current_path();
        fs::current_path(root / "work");
    }
    void TearDown() override {
        fs::current_path(saved);
        fs::remove_all(root);
    }
    static void touch(const fs::path& p) { std::ofstream(p) << "x"; }

    fs::path root, saved;
};

TEST_F(DataDir, SearchesExplicitThenWorkingDirectoryThenBesideTheProgram) {
    const std::string program = (root / "bin").string();
    // Nothing anywhere: the working directory, and the missing files get reported later.
    EXPECT_EQ(findDataDir("", program), "");
    // Installed beside the program.
    touch(root / "share" / "plonko" / "sky.bmp");
    EXPECT_EQ(findDataDir("", program), (root / "share" / "plonko").string());
    // Built beside the program wins over installed.
    touch(root / "bin" / "data" / "sky.bmp");
    EXPECT_EQ(findDataDir("", program), (root / "bin" / "data").string());
    // A working directory holding the pictures wins over both.
    touch(root / "work" / "sky.bmp");
    EXPECT_EQ(findDataDir("", program), "");
    // --data wins over everything, even a folder that does not exist (reported on load).
    EXPECT_EQ(findDataDir("/somewhere/else", program), "/somewhere/else");
}

}  // namespace
