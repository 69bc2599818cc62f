# The program's version and source revision.

# The information box's version is the program's one version; --version and the package take
# it from there.
file(STRINGS ${CMAKE_SOURCE_DIR}/src/shell/frame_clock.h PLONKO_VERSION_LINE
     REGEX "kProductVersion = \"[^\"]+\"")
if(NOT PLONKO_VERSION_LINE MATCHES "\"([^\"]+)\"")
  message(FATAL_ERROR "kProductVersion not found in src/shell/frame_clock.h")
endif()
set(PLONKO_VERSION ${CMAKE_MATCH_1})

# The revision is asked of git at every build, not once at configure time, so --version never
# names a commit the program was not built from; the file only changes when the answer does.
find_package(Git QUIET)
set(PLONKO_REVISION_SOURCE ${CMAKE_BINARY_DIR}/generated/revision.cpp)
add_custom_target(plonko_revision
  COMMAND ${CMAKE_COMMAND} -DGIT=${GIT_EXECUTABLE} -DSOURCE=${CMAKE_SOURCE_DIR}
          -DOUT=${PLONKO_REVISION_SOURCE} -P ${CMAKE_SOURCE_DIR}/cmake/revision.cmake
  BYPRODUCTS ${PLONKO_REVISION_SOURCE}
  COMMENT "Reading the source revision"
  VERBATIM)
target_sources(plonko_app PRIVATE ${PLONKO_REVISION_SOURCE})
add_dependencies(plonko_app plonko_revision)
