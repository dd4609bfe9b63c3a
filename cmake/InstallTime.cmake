# Files that name the directories they are installed to (the pkg-config file, the systemd units)
# are configured when they are installed, for the prefix of that install: `cmake --install
# --prefix P` may choose another one than the build was configured with. The configure step
# passes the directories as GNUInstallDirs set them; cmake/InstallConfigured.cmake makes them
# absolute for the install's prefix and installs the file (DESTDIR respected).

# Installs `template` (its name without .in) into the directory `kind` (LIBDIR, SYSCONFDIR or
# SYSTEMD_UNITDIR) of the install's prefix, below it in `subdir` if given.
function(paragon_install_configured template kind)
  set(subdir "${ARGN}")
  install(CODE "
    set(PARAGON_TEMPLATE \"${template}\")
    set(PARAGON_DESTINATION_KIND ${kind})
    set(PARAGON_DESTINATION_SUBDIR \"${subdir}\")
    set(PARAGON_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(PARAGON_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
    set(PARAGON_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(PARAGON_WORK_DIR \"${PROJECT_BINARY_DIR}/install-time\")
    set(PROJECT_VERSION ${PROJECT_VERSION})
    include(\"${PROJECT_SOURCE_DIR}/cmake/InstallConfigured.cmake\")
  ")
endfunction()
