# Run by the build (see kv_check_includes): fails when a source includes a
# header of a library its target does not link, or when a subsystem's source
# includes a header of another subsystem. The include folders refuse such a
# header already (a target sees only the headers of what it links); this
# check names the fault plainly, and it refuses what include folders cannot
# stop: a header named by a path relative to the including file ("../x/X.h"),
# an absolute path, or a name computed by a macro.
cmake_minimum_required(VERSION 3.25)
include(${CONFIG})
set(faults "")
foreach(source IN LISTS SOURCES)
  # every directive line (# or its digraph %:), block comments taken out
  file(STRINGS ${source} directives REGEX "^[ \t]*(#|%:)")
  file(RELATIVE_PATH relative ${ROOT} ${source})
  foreach(line IN LISTS directives)
    string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" " " line "${line}")
    if(NOT line MATCHES "^[ \t]*(#|%:)[ \t]*(include|include_next|import)([^A-Za-z0-9_]|$)")
      continue()
    endif()
    string(REGEX REPLACE "^[ \t]*(#|%:)[ \t]*(include|include_next|import)[ \t]*" "" named "${line}")
    # (one MATCHES an if: a second one in the same condition clears the first's match)
    set(path "")
    if(named MATCHES "^\"([^\"]+)\"")
      set(path "${CMAKE_MATCH_1}")
    elseif(named MATCHES "^<([^>]+)>")
      set(path "${CMAKE_MATCH_1}")
    else()
      list(APPEND faults "  ${source}: ${line} (a header is named as it stands, not by a macro)")
      continue()
    endif()
    if(path MATCHES "^/" OR path MATCHES "(^|/)\\.\\.(/|$)")
      list(APPEND faults "  ${source}: ${path} (a header is named by its folder from src/, \"core/Session.h\", never by "
                         "a path relative to the file or from the root)")
      continue()
    endif()
    if(NOT path MATCHES "/")
      continue()
    endif()
    # "sub/X.h" found beside the file: a subfolder named from its parent
    get_filename_component(source_dir ${source} DIRECTORY)
    if(EXISTS ${source_dir}/${path})
      list(APPEND faults "  ${source}: ${path} (a header is named by its folder from src/, never by a path "
                         "relative to the file)")
      continue()
    endif()
    string(REGEX REPLACE "/[^/]+$" "" folder "${path}")
    if(NOT folder IN_LIST FOLDERS)
      continue()
    endif()
    if(NOT folder IN_LIST ALLOWED)
      list(APPEND faults "  ${source}: ${folder}/ (src/${folder} is not linked by ${TARGET})")
      continue()
    endif()
    if(SUBSYSTEM)
      foreach(entry IN LISTS SUBSYSTEM_FOLDERS)
        string(REPLACE "=" ";" pair "${entry}")
        list(GET pair 0 other_folder)
        list(GET pair 1 other_subsystem)
        if(other_folder STREQUAL folder AND NOT other_subsystem STREQUAL SUBSYSTEM
           AND NOT "${relative}>${folder}" IN_LIST EXCEPTIONS)
          list(APPEND faults "  ${source}: ${folder}/ (another subsystem: ${SUBSYSTEM} uses platform, core and "
                             "documents only; what it needs of ${other_subsystem} comes through an interface in core)")
        endif()
      endforeach()
    endif()
  endforeach()
endforeach()
if(faults)
  list(JOIN faults "\n" text)
  message(FATAL_ERROR "${TARGET} includes headers of libraries it may not use:\n${text}\n"
                      "Link the library (if the layers allow it) or move the code.")
endif()
file(TOUCH ${STAMP})
