# The empty database for a first start, made by the program itself:
#
#   cmake -DPROGRAM=<kolvara> -DDATABASE=<file> -DWORK=<folder> -P EmptyDatabase.cmake
#
# `kolvara --create-database DATABASE` runs with a home and a temporary
# folder of its own in WORK, so neither the builder's settings and data nor
# the builder's temporary folder take part: the engine's lock folder (with
# the fb_init the engine leaves in it) goes with WORK, which is removed
# afterwards, whatever the create said. The database is then readable by
# every user of the machine: it holds no one's data, and an owner-only one
# made every other user's first start run every migration instead.
foreach(var PROGRAM DATABASE WORK)
  if(NOT ${var})
    message(FATAL_ERROR "EmptyDatabase.cmake needs -D${var}=...")
  endif()
endforeach()
file(REMOVE "${DATABASE}")
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/home" "${WORK}/tmp")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env HOME=${WORK}/home XDG_CONFIG_HOME=${WORK}/home/.config
          XDG_DATA_HOME=${WORK}/home/.local/share TMPDIR=${WORK}/tmp ASAN_OPTIONS=detect_leaks=0
          ${PROGRAM} --create-database ${DATABASE}
  RESULT_VARIABLE created)
file(REMOVE_RECURSE "${WORK}")
if(NOT created EQUAL 0)
  message(FATAL_ERROR "kolvara --create-database ${DATABASE} ended with ${created}")
endif()
file(CHMOD "${DATABASE}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
