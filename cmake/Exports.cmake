# The exported names come from one list, src/exports/exports.tsv. From it we generate the Linux
# version script and the Windows module-definition file, so nothing else can be exported.
set(PARAGON_EXPORT_LIST ${PROJECT_SOURCE_DIR}/src/exports/exports.tsv)
# The import library that loads paragon.dll at the first call into it (Windows).
set(PARAGON_DELAYED_IMPORT_LIBRARY ${PROJECT_BINARY_DIR}/src/libparagon.delay.a)

# The rows that are built (a row commented out with # is not): the names in `out_names`, and per
# name the variables entry_<name> (the entry point it shares), conv_<name>, returns_<name>,
# args_<name> and link_<name> (the name as the linker knows it). On 32-bit Windows stdcall names
# carry @<argument bytes>, and every argument in the list is at most 4 bytes and so takes one
# 4-byte stack slot; 64-bit Windows has one calling convention and decorates nothing.
function(paragon_read_exports out_names)
  file(STRINGS ${PARAGON_EXPORT_LIST} rows)
  set(names "")
  foreach(row IN LISTS rows)
    if(row MATCHES "^#" OR row STREQUAL "")
      continue()
    endif()
    string(REPLACE "\t" ";" cols "${row}")
    list(GET cols 0 name)
    list(GET cols 1 conv)
    list(GET cols 2 entry)
    list(GET cols 4 returns)
    list(GET cols 5 args)
    set(link "${name}")
    if(conv STREQUAL "stdcall" AND WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
      set(bytes 0)
      if(NOT args STREQUAL "void")
        string(REGEX REPLACE "[^,]" "" commas "${args}")
        string(LENGTH "${commas}" count)
        math(EXPR bytes "4 * (${count} + 1)")
      endif()
      set(link "${name}@${bytes}")
    endif()
    foreach(field entry conv returns args link)
      set(${field}_${name} "${${field}}" PARENT_SCOPE)
    endforeach()
    list(APPEND names ${name})
  endforeach()
  set(${out_names} ${names} PARENT_SCOPE)
endfunction()

function(paragon_generate_version_script path)
  paragon_read_exports(names)
  set(text "{\n  global:\n")
  foreach(name IN LISTS names)
    string(APPEND text "    ${name};\n")
  endforeach()
  string(APPEND text "  local:\n    *;\n};\n")
  file(CONFIGURE OUTPUT ${path} CONTENT "${text}" @ONLY)
endfunction()

# Writes the module-definition file and makes the `paragon` target follow it. Callers find every
# name undecorated in the DLL (stdcall ones without @N), while the import library keeps the
# decorated link names that compilers emit for the header's declarations: the linker strips the
# @N from the exports (--kill-at), and the import library is made by dlltool from the same file
# (the linker's own would carry the undecorated names and could not be linked against).
function(paragon_generate_def path)
  paragon_read_exports(names)
  set(text "LIBRARY paragon.dll\nEXPORTS\n")
  foreach(name IN LISTS names)
    set(entry ${entry_${name}})
    if(NOT DEFINED link_${entry})
      message(FATAL_ERROR "exports.tsv: ${name} shares ${entry}, which is no built row")
    endif()
    if(name STREQUAL entry)
      string(APPEND text "  ${link_${name}}\n")
    else()
      string(APPEND text "  ${link_${name}} = ${link_${entry}}\n")
    endif()
  endforeach()
  file(CONFIGURE OUTPUT ${path} CONTENT "${text}" @ONLY)

  target_link_options(paragon PRIVATE -Wl,--kill-at)
  set_property(TARGET paragon APPEND PROPERTY LINK_DEPENDS ${path})
  add_custom_command(TARGET paragon POST_BUILD
    COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${path} --dllname paragon.dll
            --output-lib $<TARGET_LINKER_FILE:paragon>
    # The same names loaded at the first call (the tools set the library's switches first).
    COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${path} --dllname paragon.dll
            --output-delaylib ${PARAGON_DELAYED_IMPORT_LIBRARY}
    BYPRODUCTS ${PARAGON_DELAYED_IMPORT_LIBRARY}
    COMMENT "Import libraries from ${path}"
    VERBATIM)
endfunction()

# Writes a C++ file that holds the header's declaration of every built name against the list:
# the same return and argument types and the same calling convention (on 32-bit Windows cdecl
# and stdcall are different function types). It also takes every name's address, so a program
# made of it links only when the library, or the DLL's import library, has every name.
function(paragon_generate_declaration_check path)
  paragon_read_exports(names)
  set(asserts "")
  set(addresses "")
  foreach(name IN LISTS names)
    set(convention PARAGON_CDECL)
    if(conv_${name} STREQUAL "stdcall")
      set(convention PARAGON_STDCALL)
    endif()
    string(APPEND asserts
      "static_assert(std::is_same_v<decltype(&${name}), ${returns_${name}} (${convention}*)(${args_${name}})>,\n"
      "              \"${name}\");\n")
    string(APPEND addresses "    reinterpret_cast<const void*>(&${name}),\n")
  endforeach()
  file(CONFIGURE OUTPUT ${path} CONTENT
"// Generated from src/exports/exports.tsv: the header declares every exported name as listed.
#include <type_traits>

#include \"paragon/paragon.h\"

${asserts}
const void* const kEveryExport[] = {
${addresses}};

int main() {
  for (const void* address : kEveryExport) {
    if (address == nullptr) return 1;
  }
  return 0;
}
" @ONLY)
endfunction()
