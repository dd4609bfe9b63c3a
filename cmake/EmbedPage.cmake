# Run as a script (cmake -DPAGE=... -DOUTPUT=... -P EmbedPage.cmake): makes one HTML text of a
# web page and the files it names beside it, and writes it as a C++ array of bytes that a source
# file includes. The page then needs nothing but itself: a till without internet, a browser that
# fetches nothing else.
#
#   <link rel="stylesheet" href="NAME">     becomes <style> with NAME's text
#   <script ... src="NAME"></script>        becomes <script ...> with NAME's text (also a data
#                                           block such as type="application/json")
#
# Every such reference must name a file in the page's folder; a file whose text would end its own
# element early (</style, </script) stops the build. Bytes, not a string literal: no text of the
# page can break the C++ source, on any compiler.
cmake_minimum_required(VERSION 3.25)

if(NOT PAGE OR NOT OUTPUT)
  message(FATAL_ERROR "EmbedPage.cmake: PAGE and OUTPUT are required")
endif()
get_filename_component(folder "${PAGE}" DIRECTORY)
file(READ "${PAGE}" page)

function(part name closing out)
  if(NOT name MATCHES "^[A-Za-z0-9_.-]+$" OR NOT EXISTS "${folder}/${name}")
    message(FATAL_ERROR "${PAGE}: \"${name}\" is no file beside the page")
  endif()
  file(READ "${folder}/${name}" text)
  string(TOLOWER "${text}" lower)
  string(FIND "${lower}" "${closing}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${folder}/${name}: holds \"${closing}\", which would end its element")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(REGEX MATCHALL "<link rel=\"stylesheet\" href=\"[^\"]*\">" links "${page}")
foreach(link IN LISTS links)
  string(REGEX REPLACE ".*href=\"([^\"]*)\".*" "\\1" name "${link}")
  part("${name}" "</style" text)
  string(REPLACE "${link}" "<style>\n${text}</style>" page "${page}")
endforeach()

string(REGEX MATCHALL "<script[^>]* src=\"[^\"]*\"></script>" scripts "${page}")
foreach(script IN LISTS scripts)
  string(REGEX REPLACE ".* src=\"([^\"]*)\".*" "\\1" name "${script}")
  string(REGEX REPLACE "<script([^>]*) src=\"[^\"]*\"></script>" "\\1" attributes "${script}")
  part("${name}" "</script" text)
  string(REPLACE "${script}" "<script${attributes}>\n${text}</script>" page "${page}")
endforeach()

# The page as bytes, 24 to a line, ended by a zero.
string(HEX "${page}" hex)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){24})" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.new"
     "// Made by cmake/EmbedPage.cmake from ${PAGE} and the files it names; do not edit.\n"
     "static constexpr unsigned char kPageBytes[] = {\n${bytes}0x00};\n")
# Written only when it changed: the source that includes it is compiled again only then.
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
