// The source revision the program was built from, as `git describe --always --dirty` put it
// at build time ("3f2a9c1", "3f2a9c1-dirty"); "" when the build had no git or no repository.
// Defined in a file the build writes (cmake/revision.cmake).
#pragma once

const char* sourceRevision();
