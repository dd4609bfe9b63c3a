# The Windows installer, paragon-VERSION-x64.msi, made by the win64 build beside the programs.
#
# Why MSI, and why msitools' wixl: an MSI is what a shop's IT deploys (msiexec /i paragon.msi /qn
# PORT=COM3, Group Policy, Intune), with upgrades and removal that Windows itself knows. wixl
# 0.101 (Debian bookworm's package wixl) has all that it takes, tried under Wine's msiexec: a
# deferred custom action as SYSTEM running the installed paragond.exe --install-service --port
# [PORT] (one way to register the service: the program's own), ServiceControl to start it,
# MajorUpgrade (the older product removed first; the state in %ProgramData%\paragond belongs to
# no component and stays), a Start-menu shortcut, properties remembered in the registry through
# RegistrySearch. What it lacks (WiX's util: extension, Secure properties, sequencing by
# Before/After) is done without: see packaging/windows/paragon.wxs. NSIS would have needed the
# upgrade and removal written by hand and gives IT no MSI.
#
# The programs in it are stripped; their debug information stays in the build, in
# installer/debug/NAME.debug, each program naming its file by a .gnu_debuglink section (gdb finds
# it beside the program or in a debug directory).

find_program(PARAGON_WIXL wixl)
find_program(PARAGON_MSIBUILD msibuild)
if(NOT PARAGON_WIXL OR NOT PARAGON_MSIBUILD)
  message(FATAL_ERROR "No wixl or msibuild, which make the Windows installer: run "
                      "scripts/install-deps.sh (Debian's packages wixl and msitools), or "
                      "configure with -DPARAGON_BUILD_INSTALLER=OFF")
endif()
# Drawn at configuration by cmake/WindowsTools.cmake, for the programs' resources too.
set(PARAGON_ICON ${PROJECT_BINARY_DIR}/paragon.ico)

set(PARAGON_INSTALLER_DIR ${PROJECT_BINARY_DIR}/installer)
set(PARAGON_INSTALLER_STAGE ${PARAGON_INSTALLER_DIR}/stage)
set(PARAGON_INSTALLER_WXS ${PROJECT_SOURCE_DIR}/packaging/windows/paragon.wxs)
set(debug_dir ${PARAGON_INSTALLER_DIR}/debug)
file(MAKE_DIRECTORY ${PARAGON_INSTALLER_STAGE} ${debug_dir})

# Optional Authenticode signing of the programs, the DLLs and the installer, by osslsigncode
# (packaging/windows/sign.sh): PARAGON_SIGNING_CERT names the code-signing certificate (PEM or
# DER, with its chain), PARAGON_SIGNING_KEY its private key.
set(PARAGON_SIGNING_CERT "" CACHE FILEPATH "Code-signing certificate for the Windows programs")
set(PARAGON_SIGNING_KEY "" CACHE FILEPATH "Private key of PARAGON_SIGNING_CERT")
set(PARAGON_SIGN ${PROJECT_SOURCE_DIR}/packaging/windows/sign.sh)
set(PARAGON_SIGNING_COMMAND "")
if(PARAGON_SIGNING_CERT OR PARAGON_SIGNING_KEY)
  if(NOT PARAGON_SIGNING_CERT OR NOT PARAGON_SIGNING_KEY)
    message(FATAL_ERROR "Signing needs both PARAGON_SIGNING_CERT and PARAGON_SIGNING_KEY")
  endif()
  find_program(PARAGON_OSSLSIGNCODE osslsigncode REQUIRED)
  set(PARAGON_SIGNING_COMMAND ${PARAGON_SIGN} ${PARAGON_SIGNING_CERT} ${PARAGON_SIGNING_KEY})
endif()

# The stripped copy of each target's file, its debug information kept aside.
set(PARAGON_INSTALLER_FILES ${PARAGON_INSTALLER_STAGE}/LICENSE.txt)
foreach(target paragond paragon-cli paragon paragon-pos)
  set(file $<TARGET_FILE:${target}>)
  # The names installed (the target paragon-cli makes paragon.exe).
  if(target STREQUAL "paragon-cli")
    set(plain paragon.exe)
  elseif(target STREQUAL "paragond")
    set(plain paragond.exe)
  else()
    set(plain ${target}.dll)
  endif()
  set(sign_staged "")
  if(PARAGON_SIGNING_COMMAND)
    set(sign_staged COMMAND ${PARAGON_SIGNING_COMMAND} ${PARAGON_INSTALLER_STAGE}/${plain})
  endif()
  add_custom_command(OUTPUT ${PARAGON_INSTALLER_STAGE}/${plain} ${debug_dir}/${plain}.debug
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug ${file} ${debug_dir}/${plain}.debug
    COMMAND ${CMAKE_OBJCOPY} --strip-all --add-gnu-debuglink=${debug_dir}/${plain}.debug
            ${file} ${PARAGON_INSTALLER_STAGE}/${plain}
    ${sign_staged}
    DEPENDS ${target}
    COMMENT "Stripping ${plain} for the installer"
    VERBATIM)
  list(APPEND PARAGON_INSTALLER_FILES ${PARAGON_INSTALLER_STAGE}/${plain})
endforeach()
add_custom_command(OUTPUT ${PARAGON_INSTALLER_STAGE}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE
          ${PARAGON_INSTALLER_STAGE}/LICENSE.txt
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE
  VERBATIM)
add_custom_command(OUTPUT ${PARAGON_INSTALLER_STAGE}/paragon.ico
  COMMAND ${CMAKE_COMMAND} -E copy ${PARAGON_ICON} ${PARAGON_INSTALLER_STAGE}/paragon.ico
  DEPENDS ${PARAGON_ICON}
  VERBATIM)
list(APPEND PARAGON_INSTALLER_FILES ${PARAGON_INSTALLER_STAGE}/paragon.ico)
add_custom_target(installer_stage DEPENDS ${PARAGON_INSTALLER_FILES})

# paragon_msi(OUT VERSION CODE): the installer of what is staged, as version VERSION; CODE is set
# to its product code. The code is made from the version (a name-based UUID under the upgrade
# code): two builds of one version are the same product, which msiexec /x {CODE} removes
# whichever was installed; a higher version is a major upgrade of it.
set(PARAGON_UPGRADE_CODE 6682782d-3192-47b7-8915-6e97c6fb4e91)  # as paragon.wxs says
function(paragon_msi out version code)
  set(sign_msi "")
  if(PARAGON_SIGNING_COMMAND)
    set(sign_msi COMMAND ${PARAGON_SIGNING_COMMAND} ${out})
  endif()
  set(secure "WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;PORT;HTTP_PORT;REMOVE_STATE")
  string(UUID product NAMESPACE ${PARAGON_UPGRADE_CODE} NAME "paragon ${version} x64" TYPE SHA1
         UPPER)
  add_custom_command(OUTPUT ${out}
    COMMAND ${PARAGON_WIXL} -a x64 -D Version=${version} -D ProductCode=${product} -o ${out}
            ${PARAGON_INSTALLER_WXS}
    # The properties given on msiexec's command line reach the elevated part of the install
    # only when they are secure, which wixl cannot say.
    COMMAND ${PARAGON_MSIBUILD} ${out} -q
            "UPDATE Property SET Value = '${secure}' WHERE Property = 'SecureCustomProperties'"
    ${sign_msi}
    DEPENDS ${PARAGON_INSTALLER_WXS} ${PARAGON_INSTALLER_FILES} installer_stage
    WORKING_DIRECTORY ${PARAGON_INSTALLER_STAGE}
    COMMENT "Windows installer ${out}"
    VERBATIM)
  set(${code} "{${product}}" PARENT_SCOPE)
endfunction()

set(PARAGON_MSI ${PROJECT_BINARY_DIR}/paragon-${PROJECT_VERSION}-x64.msi)
paragon_msi(${PARAGON_MSI} ${PROJECT_VERSION} PARAGON_MSI_CODE)
add_custom_target(installer ALL DEPENDS ${PARAGON_MSI})
