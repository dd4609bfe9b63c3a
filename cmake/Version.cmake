# The public header carries the version as macros, for programs built against it; they must say
# what project() says, or a program could not tell which library it was built for.
file(STRINGS ${PROJECT_SOURCE_DIR}/include/paragon/paragon.h header_version_lines
  REGEX "^#define PARAGON_VERSION(_MAJOR|_MINOR|_PATCH)? ")
set(expected_MAJOR ${PROJECT_VERSION_MAJOR})
set(expected_MINOR ${PROJECT_VERSION_MINOR})
set(expected_PATCH ${PROJECT_VERSION_PATCH})
foreach(part MAJOR MINOR PATCH)
  if(NOT header_version_lines MATCHES "#define PARAGON_VERSION_${part} ([0-9]+)"
     OR NOT CMAKE_MATCH_1 STREQUAL expected_${part})
    message(FATAL_ERROR "include/paragon/paragon.h: PARAGON_VERSION_${part} must be "
                        "${expected_${part}}, as project() says (${PROJECT_VERSION})")
  endif()
endforeach()
if(NOT header_version_lines MATCHES "#define PARAGON_VERSION \"${PROJECT_VERSION}\"")
  message(FATAL_ERROR "include/paragon/paragon.h: PARAGON_VERSION must be "
                      "\"${PROJECT_VERSION}\", as project() says")
endif()
