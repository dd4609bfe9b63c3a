# What `cmake --install` puts in place: the library (libparagon.so.X.Y.Z, its soname link and the
# development link), its header, a CMake package (find_package(paragon) gives paragon::paragon)
# and a pkg-config file; with the tools, the receipt engine likewise (libparagon-pos.so.X.Y.Z,
# pos.h, paragon::paragon-pos, paragon-pos.pc), every program a user runs, their man pages, and
# the print agent's systemd units and configuration.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS paragon EXPORT paragonTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/paragon/paragon.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/paragon)
# The receipt engine's targets are a file of their own, which paragonConfig.cmake reads where it
# is installed: a distribution ships the two libraries' development files apart.
set(PARAGON_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/paragon)
if(TARGET paragon-pos AND NOT WIN32)
  install(TARGETS paragon-pos EXPORT paragonPosTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
    INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/include/paragon/pos.h
    DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/paragon)
  install(EXPORT paragonPosTargets NAMESPACE paragon:: DESTINATION ${PARAGON_CMAKE_DIR})
endif()

install(EXPORT paragonTargets NAMESPACE paragon:: DESTINATION ${PARAGON_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/paragonConfig.cmake.in
  ${PROJECT_BINARY_DIR}/paragonConfig.cmake INSTALL_DESTINATION ${PARAGON_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/paragonConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/paragonConfig.cmake
              ${PROJECT_BINARY_DIR}/paragonConfigVersion.cmake
  DESTINATION ${PARAGON_CMAKE_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/InstallTime.cmake)
# The pkg-config file names absolute directories: a relative prefix would have to know how deep
# the library directory lies (lib, lib/x86_64-linux-gnu, lib64), and pkg-config leaves such a
# path unnormalised, so the system's own directories are not recognised and filtered.
paragon_install_configured(${PROJECT_SOURCE_DIR}/cmake/paragon.pc.in LIBDIR pkgconfig)
if(TARGET paragon-pos AND NOT WIN32)
  paragon_install_configured(${PROJECT_SOURCE_DIR}/cmake/paragon-pos.pc.in LIBDIR pkgconfig)
endif()

if(PARAGON_BUILD_TOOLS AND NOT WIN32)
  set(PARAGON_PROGRAMS paragon-cli paragond paragon-vprinter paragon-logview)
  # Programs find the library beside their own directory (bin/../lib...), wherever the tree is
  # installed or moved to; where the library directory is one the system searches anyway (a
  # distribution's /usr/lib/x86_64-linux-gnu) they carry no run path and use the system's.
  list(FIND CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" system_libdir)
  if(system_libdir EQUAL -1)
    file(RELATIVE_PATH bin_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    set_target_properties(${PARAGON_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
  endif()
  install(TARGETS ${PARAGON_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # The receipt engine (installed above: the Python package loads it by its soname) finds the
  # library beside itself.
  if(system_libdir EQUAL -1)
    set_target_properties(paragon-pos PROPERTIES INSTALL_RPATH "$ORIGIN")
  endif()

  include(${CMAKE_CURRENT_LIST_DIR}/ManPages.cmake)

  # The agent as a system service: units and their configuration name the directories of the
  # prefix the tree is installed to, so they are written at install time.
  foreach(unit paragond.service paragond@.service)
    paragon_install_configured(${PROJECT_SOURCE_DIR}/packaging/${unit}.in SYSTEMD_UNITDIR)
  endforeach()
  paragon_install_configured(${PROJECT_SOURCE_DIR}/packaging/paragond.target SYSTEMD_UNITDIR)
  paragon_install_configured(${PROJECT_SOURCE_DIR}/packaging/paragond.conf.in SYSCONFDIR paragond)
endif()
