# Writes every resource path the program sources name into one list, a line per name:
#   <area>\t<resource path>\t<source file>
# <area> is "main" or the companion's folder ("companions/KMXNotice"). Names come from ":/..."
# literals (also inside url(...) and border-image of style sheets) and from bare image file names
# in string literals, which the code joins to ":/images/Resources/". Test folders are left out.
#   cmake -DSOURCE_DIR=<repo> -DOUTPUT=<file> [-DTOPS=<folders;...>] -P ktb_resource_names.cmake
# TOPS names the top folders read (main, companions and platform unless given).
cmake_minimum_required(VERSION 3.16)
if(NOT DEFINED TOPS)
  set(TOPS main companions platform)
endif()
set(_exts "png|jpg|jpeg|gif|ico|svg|bmp")
set(_lines "")
foreach(_top ${TOPS})
  file(GLOB_RECURSE _files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${_top}/*.cpp ${SOURCE_DIR}/${_top}/*.h
    ${SOURCE_DIR}/${_top}/*.ui ${SOURCE_DIR}/${_top}/*.qss)
  list(SORT _files)
  foreach(_f ${_files})
    if(_f MATCHES "/[A-Za-z_]*tests[A-Za-z_]*/")
      continue()
    endif()
    if(_f MATCHES "^companions/([^/]+)/")
      set(_area "companions/${CMAKE_MATCH_1}")
    else()
      set(_area main)
    endif()
    file(READ ${SOURCE_DIR}/${_f} _text)
    set(_names "")
    # A path ends at a quote, a bracket, white space or a separator; one with a placeholder ("%1")
    # is put together at run time and left out.
    string(REGEX MATCHALL ":/[^\"'() \t\r\n;,%]+\\.(${_exts})" _paths "${_text}")
    foreach(_p ${_paths})
      string(SUBSTRING "${_p}" 1 -1 _p)
      list(APPEND _names "${_p}")
    endforeach()
    string(REGEX MATCHALL "\"[A-Za-z0-9_+][A-Za-z0-9_.+-]*\\.(${_exts})\"" _bare "${_text}")
    foreach(_b ${_bare})
      string(REPLACE "\"" "" _b "${_b}")
      list(APPEND _names "/images/Resources/${_b}")
    endforeach()
    list(REMOVE_DUPLICATES _names)
    foreach(_n ${_names})
      string(APPEND _lines "${_area}\t${_n}\t${_f}\n")
    endforeach()
  endforeach()
endforeach()
file(WRITE ${OUTPUT} "${_lines}")
