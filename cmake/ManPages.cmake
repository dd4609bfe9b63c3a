# A man page for every installed program. Those with --help get theirs from that text, by
# help2man (Debian: help2man), so the two never disagree; paragon-logview, which has no --help,
# has a written one. PARAGON_MAN_PAGES: AUTO makes them where help2man is found, ON requires it
# (the package), OFF makes none.
set(PARAGON_MAN_PAGES AUTO CACHE STRING "Make the programs' man pages (AUTO, ON, OFF)")
set_property(CACHE PARAGON_MAN_PAGES PROPERTY STRINGS AUTO ON OFF)
if(PARAGON_MAN_PAGES)  # AUTO and ON are true, OFF is false
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/paragon-logview.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  find_program(PARAGON_HELP2MAN help2man)
  if(NOT PARAGON_HELP2MAN)
    if(PARAGON_MAN_PAGES STREQUAL "ON")
      message(FATAL_ERROR "PARAGON_MAN_PAGES=ON needs help2man (Debian: help2man)")
    endif()
    message(STATUS "help2man not found: no man pages (Debian: help2man)")
    return()
  endif()

  set(man_dir ${PROJECT_BINARY_DIR}/man)
  set(pages "")
  # target, its installed name, what it is (the page's NAME line)
  foreach(program
          "paragon-cli;paragon;drive a fiscal receipt printer on a serial line"
          "paragond;paragond;the local print agent for a fiscal receipt printer"
          "paragon-vprinter;paragon-vprinter;a virtual fiscal receipt printer on a pseudo-terminal")
    list(GET program 0 target)
    list(GET program 1 name)
    list(GET program 2 summary)
    # What --help cannot say (the agent's files, environment and units): packaging/NAME.h2m.
    set(include "${PROJECT_SOURCE_DIR}/packaging/${name}.h2m")
    set(include_option "")
    if(EXISTS ${include})
      set(include_option --include=${include})
    else()
      set(include "")
    endif()
    add_custom_command(OUTPUT ${man_dir}/${name}.1
      COMMAND ${CMAKE_COMMAND} -E make_directory ${man_dir}
      COMMAND ${PARAGON_HELP2MAN} --no-info --no-discard-stderr
              --version-string=${PROJECT_VERSION} --name=${summary} ${include_option}
              --output=${man_dir}/${name}.1 $<TARGET_FILE:${target}>
      DEPENDS ${target} ${include}
      COMMENT "Man page of ${name}"
      VERBATIM)
    list(APPEND pages ${man_dir}/${name}.1)
  endforeach()
  add_custom_target(man_pages ALL DEPENDS ${pages})
  install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
