// Replacing a file so that a crash or a power cut at any moment leaves either the old file
// or the new one, never a mixture or a stump: the new contents go to a temporary file in the
// same folder, are flushed to the disk, and only then renamed over the old name; the folder
// is flushed too, so the rename itself survives a power cut.
#pragma once

#include <string>
#include <string_view>

// Writes `contents` to `path` that way, creating the folder when it is missing. On failure
// the old file is untouched, the temporary file is removed, and `error` says what failed.
bool writeFileAtomically(const std::string& path, std::string_view contents,
                         std::string& error);

// Renames `path` to the first free name of "PATH.bad", "PATH.2.bad", "PATH.3.bad"...
// Never replaces a file already there (a hard link refuses an existing name). Fills
// `movedTo`, or `error` with a reason.
bool setFileAside(const std::string& path, std::string& movedTo, std::string& error);
