# The Debian package, made by CPack from a build configured for /usr (the `package` preset):
#   cmake --preset package && cmake --build --preset package && cpack --preset package
# One package holds the library and the receipt engine, their headers and their CMake and
# pkg-config files, the programs, their man pages and the agent's service. Its dependencies come from dpkg-shlibdeps (Debian:
# dpkg-dev); its maintainer scripts (packaging/debian/) make the agent's user.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME paragon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "driver library and tools for Polish fiscal receipt printers on a serial line")
set(CPACK_PACKAGE_DESCRIPTION "\
The paragon library drives Polish fiscal receipt printers on a serial line for point-of-sale
programs, through a C interface. The receipt engine (libparagon-pos) prints, checks and settles
receipts and reports over it, JSON in and out. The package also holds the command-line tool
(paragon), the local print agent (paragond, with a systemd service), a virtual printer
(paragon-vprinter) and a live viewer of the line's traffic log (paragon-logview).")
set(CPACK_PACKAGE_CONTACT "paragon developers <paragon@localhost>")
set(CPACK_PACKAGE_FILE_NAME paragon)  # replaced by the Debian name below
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # paragon_VERSION_ARCH.deb
set(CPACK_DEBIAN_PACKAGE_RELEASE "")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# Installed as the build was configured (DESTDIR staging): the pkg-config file and the units,
# written at install time, then name the package's own directories.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs need the package's own library: dpkg-shlibdeps finds it there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_FULL_LIBDIR})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# useradd and usermod, for the maintainer scripts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS passwd)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(control_dir ${PROJECT_BINARY_DIR}/debian-control)
file(MAKE_DIRECTORY ${control_dir})
foreach(script postinst prerm postrm)
  file(COPY ${PROJECT_SOURCE_DIR}/packaging/debian/${script} DESTINATION ${control_dir}
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
endforeach()
# The agent's configuration is the administrator's: an upgrade keeps their changes.
file(WRITE ${control_dir}/conffiles "/etc/paragond/paragond.conf\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${control_dir}/postinst ${control_dir}/prerm ${control_dir}/postrm ${control_dir}/conffiles)
include(CPack)
