# cmake -DFROM=<folder> -DTO=<folder> -DPATTERNS=<glob,glob,...> -P copyseeds.cmake
# Copies the files of FROM that match the patterns into TO (the seeds a target names).
string(REPLACE "," ";" _patterns "${PATTERNS}")
set(_files)
foreach(_p ${_patterns})
  file(GLOB _found "${FROM}/${_p}")
  list(APPEND _files ${_found})
endforeach()
if(NOT _files)
  message(FATAL_ERROR "no seeds in ${FROM} match ${PATTERNS}")
endif()
file(MAKE_DIRECTORY "${TO}")
file(COPY ${_files} DESTINATION "${TO}")
