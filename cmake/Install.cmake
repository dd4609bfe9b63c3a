# What `cmake --install` puts in place: the library, its header, a CMake package
# (find_package(paragon) gives paragon::paragon), a pkg-config file, and on POSIX the
# command-line tool and the virtual printer.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS paragon EXPORT paragonTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${CMAKE_SOURCE_DIR}/include/paragon/paragon.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/paragon)

set(PARAGON_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/paragon)
install(EXPORT paragonTargets NAMESPACE paragon:: DESTINATION ${PARAGON_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/paragonConfig.cmake.in
  ${CMAKE_BINARY_DIR}/paragonConfig.cmake INSTALL_DESTINATION ${PARAGON_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/paragonConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/paragonConfig.cmake ${CMAKE_BINARY_DIR}/paragonConfigVersion.cmake
  DESTINATION ${PARAGON_CMAKE_DIR})

configure_file(${CMAKE_SOURCE_DIR}/cmake/paragon.pc.in ${CMAKE_BINARY_DIR}/paragon.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/paragon.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

if(NOT WIN32)
  install(TARGETS paragon-cli paragon-vprinter RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
