# Writes every ":/Icons/..." path that the kit's sources and theme files name, one a line,
# test programs left out (the fixture themes are theme files and count).
#   cmake -DSOURCE_DIR=<widgetkit> -DOUTPUT=<file> -P kit_icon_names.cmake
cmake_minimum_required(VERSION 3.16)
file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.qss
  ${SOURCE_DIR}/*.ini ${SOURCE_DIR}/tests/fixtures/res/* ${SOURCE_DIR}/res/*)
list(SORT _files)
set(_names "")
foreach(_f ${_files})
  if(_f MATCHES "/tests/[^/]*\\.(cpp|h)$")
    continue()
  endif()
  file(READ ${SOURCE_DIR}/${_f} _text)
  string(REGEX MATCHALL ":/Icons/[^\"'() \t\r\n;,%]+\\.png" _paths "${_text}")
  list(APPEND _names ${_paths})
endforeach()
list(REMOVE_DUPLICATES _names)
list(SORT _names)
string(REPLACE ";" "\n" _lines "${_names}")
file(WRITE ${OUTPUT} "${_lines}\n")
