# Our warning flags live on an interface target that only our own targets take, so that they do
# not reach code we build but do not write (googletest from source for the Windows tests) nor,
# when paragon is part of another project, that project's targets.
add_library(paragon_warnings INTERFACE)
target_compile_options(paragon_warnings INTERFACE -Wall -Wextra $<$<BOOL:${PARAGON_WERROR}>:-Werror>)
# GCC 12 at -O3 warns -Wrestrict inside std::string's own copy when a string is built with
# operator+ (a known false positive of that compiler, fixed in GCC 13): our code cannot avoid it.
target_compile_options(paragon_warnings INTERFACE
  $<$<AND:$<COMPILE_LANG_AND_ID:CXX,GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)

# Gives every compiled target defined in `dir` and the directories below it the warnings; a
# directory whose sources lie outside this project (googletest's) is left alone. Appending to
# LINK_LIBRARIES links the flags privately, whatever signature the target's own
# target_link_libraries calls used, and keeps them out of the exported package.
function(paragon_warn_on_own_targets dir)
  get_property(source_dir DIRECTORY ${dir} PROPERTY SOURCE_DIR)
  cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${source_dir}" NORMALIZE ours)
  if(NOT ours)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      set_property(TARGET ${target} APPEND PROPERTY LINK_LIBRARIES paragon_warnings)
    endif()
  endforeach()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    paragon_warn_on_own_targets(${subdirectory})
  endforeach()
endfunction()
