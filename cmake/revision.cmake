# Run at every build (cmake -DGIT=... -DSOURCE=... -DOUT=... -P revision.cmake): writes OUT, a
# source file defining sourceRevision(), with what `git describe` says of the source tree, or
# "" where there is no git or no repository (a source archive). OUT is rewritten only when the
# revision changes, so an unchanged tree rebuilds nothing.
set(revision "")
if(GIT)
  execute_process(COMMAND ${GIT} describe --always --dirty
                  WORKING_DIRECTORY ${SOURCE}
                  OUTPUT_VARIABLE described RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  # Only what a revision name can hold, so nothing odd reaches the C++ string literal.
  if(status EQUAL 0 AND described MATCHES "^[A-Za-z0-9._+-]+$")
    set(revision ${described})
  endif()
endif()
set(text "// Written by cmake/revision.cmake at build time.\n#include \"app/revision.h\"\n\nconst char* sourceRevision() { return \"${revision}\"; }\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
