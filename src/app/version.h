// What --version prints.
#pragma once

#include <string>

// "plonko 2.3", then " (revision R)" when the build knew its source revision, and a newline.
std::string versionText();
