# What the tools need on Windows, from Debian's packages: the header-only libraries as Debian
# ships them (CLI11, nlohmann-json), and built here with the cross compiler what Debian builds for
# Linux only, from its source packages (SQLite, cpp-httplib), which scripts/install-deps.sh
# unpacks into PARAGON_WINDOWS_SOURCES. The tools load paragon.dll at their first call into it,
# so that they can set the library's switches first.
set(PARAGON_WINDOWS_SOURCES /usr/local/src/paragon-windows CACHE PATH
    "Debian's source packages of SQLite and cpp-httplib (scripts/install-deps.sh)")

function(paragon_debian_source out package)
  file(GLOB found LIST_DIRECTORIES true ${PARAGON_WINDOWS_SOURCES}/${package}-[0-9]*)
  list(FILTER found EXCLUDE REGEX "\\.(tar\\..*|dsc)$")
  if(NOT found)
    message(FATAL_ERROR "No ${package} sources in ${PARAGON_WINDOWS_SOURCES}: run "
                        "scripts/install-deps.sh (it unpacks Debian's source package there)")
  endif()
  list(GET found 0 dir)
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# Only these headers from the machine's /usr/include: the directory as a whole holds the C
# library's, which the cross compiler must not see.
set(headers ${PROJECT_BINARY_DIR}/tool-headers)
paragon_debian_source(httplib_source cpp-httplib)
file(MAKE_DIRECTORY ${headers})
file(CREATE_LINK /usr/include/CLI ${headers}/CLI SYMBOLIC)
file(CREATE_LINK /usr/include/nlohmann ${headers}/nlohmann SYMBOLIC)
# Debian's own header declares only (its code is in a Linux library): the whole one, as
# patched by Debian, builds with the program.
file(CREATE_LINK ${httplib_source}/httplib.h ${headers}/httplib.h SYMBOLIC)

add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 INTERFACE ${headers})
# Seen by the whole build: the Windows tests of the receipt engine read its replies with it.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE ${headers})
add_library(paragon_httplib INTERFACE)
target_include_directories(paragon_httplib INTERFACE ${headers})
target_link_libraries(paragon_httplib INTERFACE ws2_32)

# SQLite's amalgamation, made by its own makefile (with tclsh) for this machine, then compiled
# for Windows.
paragon_debian_source(sqlite_source sqlite3)
set(amalgamation ${PROJECT_BINARY_DIR}/sqlite3)
add_custom_command(OUTPUT ${amalgamation}/sqlite3.c ${amalgamation}/sqlite3.h
  COMMAND ${CMAKE_COMMAND} -E make_directory ${amalgamation}
  COMMAND ${CMAKE_COMMAND} -E chdir ${amalgamation} ${CMAKE_COMMAND} -E env --unset=CC --unset=CFLAGS
          sh -c "'${sqlite_source}/configure' --quiet --disable-tcl >/dev/null && make -s sqlite3.c"
  COMMENT "SQLite's amalgamation from ${sqlite_source}"
  VERBATIM)
add_library(paragon_sqlite STATIC ${amalgamation}/sqlite3.c)
target_include_directories(paragon_sqlite PUBLIC ${amalgamation})
target_compile_definitions(paragon_sqlite PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION)
target_compile_options(paragon_sqlite PRIVATE -w)  # SQLite's code, not ours to warn about
add_library(SQLite::SQLite3 ALIAS paragon_sqlite)

# paragon.dll through its delay-load import library (made beside the import library).
add_library(paragon_delayed INTERFACE)
target_include_directories(paragon_delayed INTERFACE ${PROJECT_SOURCE_DIR}/include)
target_compile_definitions(paragon_delayed INTERFACE PARAGON_DLL_IMPORT)
target_link_libraries(paragon_delayed INTERFACE ${PARAGON_DELAYED_IMPORT_LIBRARY})
add_dependencies(paragon_delayed paragon)

# The broker link's MQTT client (libmosquitto) and its TLS (OpenSSL), from Debian's source
# packages. OpenSSL takes minutes to build: built once per machine, outside any build tree, into
# a directory named by its version (scripts/build-windows-openssl.sh). libmosquitto's library is
# a few files, compiled here as SQLite is.
set(PARAGON_WINDOWS_CACHE /var/cache/paragon-windows CACHE PATH
    "Where OpenSSL built for Windows is kept, one directory per version")

function(paragon_debian_version out source)
  file(STRINGS ${source}/debian/changelog first LIMIT_COUNT 1)
  string(REGEX MATCH "\\(([^)]+)\\)" found "${first}")
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

paragon_debian_source(openssl_source openssl)
paragon_debian_version(openssl_version ${openssl_source})
# Named by the recipe too: another recipe builds another directory.
set(openssl_recipe ${PROJECT_SOURCE_DIR}/scripts/build-windows-openssl.sh)
file(SHA256 ${openssl_recipe} recipe_hash)
string(SUBSTRING ${recipe_hash} 0 12 recipe_hash)
set(openssl
    ${PARAGON_WINDOWS_CACHE}/openssl-${openssl_version}-${PARAGON_MINGW_PREFIX}-${recipe_hash})
if(NOT EXISTS ${openssl}/lib/libssl.a)
  message(STATUS "Building OpenSSL ${openssl_version} for Windows into ${openssl} "
                 "(once per machine; a few minutes)")
  execute_process(
    COMMAND ${openssl_recipe} ${openssl_source} ${openssl}
            ${PARAGON_MINGW_PREFIX}
    RESULT_VARIABLE built)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "OpenSSL for Windows could not be built from ${openssl_source}")
  endif()
endif()
add_library(paragon_openssl INTERFACE)
target_include_directories(paragon_openssl INTERFACE ${openssl}/include)
target_link_libraries(paragon_openssl INTERFACE ${openssl}/lib/libssl.a ${openssl}/lib/libcrypto.a
                      ws2_32 crypt32 bcrypt)

paragon_debian_source(mosquitto_source mosquitto)
paragon_debian_version(mosquitto_version ${mosquitto_source})
string(REGEX REPLACE "-[^-]*$" "" mosquitto_version ${mosquitto_version})  # upstream's own
file(GLOB mosquitto_sources ${mosquitto_source}/lib/*.c)
add_library(paragon_mosquitto STATIC ${mosquitto_sources})
target_include_directories(paragon_mosquitto PUBLIC ${mosquitto_source}/include)
target_include_directories(paragon_mosquitto PRIVATE ${mosquitto_source} ${mosquitto_source}/lib
                           ${mosquitto_source}/deps)
# As its own build defines them for Windows, without the Unix sockets; static, not a DLL.
# OpenSSL is built without its console prompts: a key's passphrase, which the tools never ask
# for, is asked of OpenSSL's silent user interface instead.
target_compile_definitions(paragon_mosquitto
  PUBLIC LIBMOSQUITTO_STATIC
  PRIVATE WIN32 CMAKE VERSION="${mosquitto_version}" WITH_TLS WITH_TLS_PSK WITH_EC WITH_SOCKS
          WITH_THREADING UI_OpenSSL=UI_null)
target_compile_options(paragon_mosquitto PRIVATE -w)  # its code, not ours to warn about
target_link_libraries(paragon_mosquitto PUBLIC paragon_openssl)

# The programs' icon (their resources and the installer's), drawn by a script of ours: no
# artwork is kept in the tree.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(icon_script ${PROJECT_SOURCE_DIR}/packaging/windows/make_icon.py)
set(PARAGON_ICON ${PROJECT_BINARY_DIR}/paragon.ico)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${icon_script})
execute_process(COMMAND ${Python3_EXECUTABLE} ${icon_script} ${PARAGON_ICON}
                RESULT_VARIABLE icon_status)
if(NOT icon_status EQUAL 0)
  message(FATAL_ERROR "${icon_script} could not draw the icon")
endif()

# paragon_windows_resources(TARGET FILE DESCRIPTION): the program's version (the project's), its
# icon and its application manifest (packaging/windows/program.*.in), compiled by windres.
enable_language(RC)
function(paragon_windows_resources target file description)
  set(PROGRAM_FILE ${file})
  get_filename_component(PROGRAM_NAME ${file} NAME_WE)
  set(PROGRAM_DESCRIPTION ${description})
  set(PROGRAM_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${PROGRAM_NAME}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in ${PROGRAM_MANIFEST}
                 @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${PROGRAM_NAME}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${PROGRAM_MANIFEST};${PARAGON_ICON}")
  target_sources(${target} PRIVATE ${rc})
endfunction()
