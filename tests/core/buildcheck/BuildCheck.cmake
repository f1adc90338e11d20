# The build's own check, tried on a tiny tree that uses the project's
# cmake/Kolvara.cmake and cmake/CheckIncludes.cmake: a subsystem that uses
# platform, core and documents (and its own subfolder) builds; one that
# includes a header of another subsystem, or links another subsystem's
# library, is refused with the check's message.
#
#   cmake -DROOT=<source tree> -DWORK=<a folder of its own>
#         [-DPART=<i> -DPARTS=<n>] -P BuildCheck.cmake
#
# The cases of a part share one tree and one build folder: each case rewrites
# only the files that differ from the case before (beta's source and links,
# the crossings list), configures again and builds, so the build's own
# dependencies decide what runs again, as on a developer's machine, and the
# compiler is not detected nor the untouched libraries rebuilt for every case.
# With PARTS the cases are dealt out in turn and only part PART
# (0 … PARTS-1) runs, so the parts run side by side as tests of their own.
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DROOT=... -DWORK=... [-DPART=i -DPARTS=n] -P BuildCheck.cmake")
endif()
if(NOT DEFINED PARTS)
  set(PARTS 1)
  set(PART 0)
endif()
if(NOT PARTS GREATER 0 OR PART LESS 0 OR NOT PART LESS PARTS)
  message(FATAL_ERROR "PART ${PART} of PARTS ${PARTS}: no such part")
endif()
set_property(GLOBAL PROPERTY kv_case_index 0)
set_property(GLOBAL PROPERTY kv_cases_run 0)
string(RANDOM LENGTH 8 run)
set(WORK "${WORK}/${run}-${PART}")
# Ninja builds one object file by name: the include folders are tried
# without the include check.
find_program(NINJA ninja REQUIRED)
set(generator -G Ninja)

# Writes `content` to `path` unless the file holds it already: an untouched
# file keeps its time, so the build leaves what depends on it alone.
function(write_changed path content)
  if(EXISTS ${path})
    file(READ ${path} held)
    if(held STREQUAL content)
      return()
    endif()
  endif()
  file(WRITE ${path} "${content}")
endfunction()

# A tree: platform/a, core, documents, alpha (with alpha/sub), beta, app.
# `beta_source` is what src/beta/Beta.cpp holds, `beta_deps` what kv_beta links.
function(make_tree dir beta_source beta_deps allowed)
  file(COPY ${ROOT}/cmake/Kolvara.cmake ${ROOT}/cmake/CheckIncludes.cmake DESTINATION ${dir}/cmake)
  write_changed(${dir}/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.25)\nproject(Tiny CXX)\ninclude(cmake/Kolvara.cmake)
set(KV_CROSSINGS_BEING_REMOVED ${allowed})
set(KV_FOLDERS platform/a core documents alpha alpha/sub beta app)\nkv_add_folders()\n")
  foreach(spec
      "platform/a|kv_platform_a||A"
      "core|kv_core|kv_platform_a|Core|#include \"platform/a/A.h\""
      "documents|kv_documents|kv_core|Documents|#include \"core/Core.h\""
      "alpha|kv_alpha|kv_core kv_documents|Alpha|#include \"documents/Documents.h\""
      "alpha/sub|kv_alpha_sub|kv_alpha|Sub|#include \"alpha/Alpha.h\""
      "app|kv_app|kv_alpha_sub kv_beta|App|#include \"alpha/sub/Sub.h\"\n#include \"beta/Beta.h\"")
    string(REPLACE "|" ";" parts "${spec}")
    list(GET parts 0 folder)
    list(GET parts 1 target)
    list(GET parts 2 deps)
    list(GET parts 3 name)
    list(LENGTH parts n)
    set(includes "")
    if(n GREATER 4)
      list(GET parts 4 includes)
    endif()
    write_changed(${dir}/src/${folder}/CMakeLists.txt "kv_library(${target} DEPS ${deps})\n")
    write_changed(${dir}/src/${folder}/${name}.h "#pragma once\nint ${name}();\n")
    write_changed(${dir}/src/${folder}/${name}.cpp "${includes}\n#include \"${folder}/${name}.h\"\nint ${name}() { return 1; }\n")
  endforeach()
  write_changed(${dir}/src/beta/CMakeLists.txt "kv_library(kv_beta DEPS ${beta_deps})\n")
  write_changed(${dir}/src/beta/Beta.h "#pragma once\nint Beta();\n")
  write_changed(${dir}/src/beta/own/Own.h "#pragma once\n")
  write_changed(${dir}/src/beta/Beta.cpp "${beta_source}\n#include \"beta/Beta.h\"\nint Beta() { return 2; }\n")
endfunction()

# Configures and builds; `expect` is "builds", "refused at configure",
# "refused at build" (by the build as a whole: the include check or the
# compiler) or "refused by the include folders" (the compiler alone, given
# src/beta/Beta.cpp to compile without the check, finds no such header),
# `message` a text the refusal must carry.
function(expect_case name expect message beta_source beta_deps)
  get_property(index GLOBAL PROPERTY kv_case_index)
  math(EXPR next "${index} + 1")
  set_property(GLOBAL PROPERTY kv_case_index ${next})
  math(EXPR mine "${index} % ${PARTS}")
  if(NOT mine EQUAL PART)
    return()
  endif()
  get_property(run GLOBAL PROPERTY kv_cases_run)
  math(EXPR run "${run} + 1")
  set_property(GLOBAL PROPERTY kv_cases_run ${run})
  set(dir ${WORK}/tree)
  string(REPLACE "@DIR@" "${dir}" beta_source "${beta_source}")
  make_tree(${dir} "${beta_source}" "${beta_deps}" "${ARGN}")
  execute_process(COMMAND ${CMAKE_COMMAND} ${generator} -S ${dir} -B ${WORK}/build
                  RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(said "${out}${err}")
  if(configured EQUAL 0 AND expect STREQUAL "refused by the include folders")
    # the build runs the include check before any compile of kv_beta, so the
    # compiler is run here by itself, with the command the build would give it
    execute_process(COMMAND ${NINJA} -C ${WORK}/build -t commands src/beta/CMakeFiles/kv_beta.dir/Beta.cpp.o
                    OUTPUT_VARIABLE commands)
    string(STRIP "${commands}" commands)
    string(REGEX REPLACE "^.*\n" "" compile "${commands}")
    if(NOT compile MATCHES "Beta\\.cpp$")
      message(FATAL_ERROR "${name}: no compile command for Beta.cpp:\n${commands}")
    endif()
    execute_process(COMMAND sh -c "${compile}" WORKING_DIRECTORY ${WORK}/build
                    RESULT_VARIABLE compiled OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(said "${out}${err}")
  endif()
  if(configured EQUAL 0)
    # keep going past the first failure, so each refusal says its piece
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build -- -k 0
                    RESULT_VARIABLE built OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(APPEND said "${out}${err}")
  endif()
  if(expect STREQUAL "builds")
    if(NOT configured EQUAL 0 OR NOT built EQUAL 0)
      message(FATAL_ERROR "${name}: a legal tree was refused:\n${said}")
    endif()
  elseif(expect STREQUAL "refused at configure")
    if(configured EQUAL 0)
      message(FATAL_ERROR "${name}: the link was not refused when CMake ran")
    endif()
  else()
    if(NOT configured EQUAL 0)
      message(FATAL_ERROR "${name}: refused at configure, not by the build:\n${said}")
    endif()
    if(expect STREQUAL "refused by the include folders" AND compiled EQUAL 0)
      message(FATAL_ERROR "${name}: the compiler found the header of a library kv_beta does not link:\n${said}")
    endif()
    if(built EQUAL 0)
      message(FATAL_ERROR "${name}: the include was not refused by the build")
    endif()
  endif()
  if(message)
    string(FIND "${said}" "${message}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${name}: the refusal does not say \"${message}\":\n${said}")
    endif()
  endif()
  message(STATUS "${name}: ${expect}")
endfunction()

expect_case(legal "builds" ""
            "#include \"core/Core.h\"\n#include \"documents/Documents.h\"\n#include \"platform/a/A.h\"" "kv_core kv_documents")
expect_case(include_of_another_subsystem "refused at build" "beta/Beta.cpp: alpha/ (src/alpha is not linked by kv_beta)"
            "#include \"core/Core.h\"\n#include \"alpha/Alpha.h\"" "kv_core kv_documents")
expect_case(include_of_another_subsystems_subfolder "refused at build" "kv_beta includes headers of libraries it may not use"
            "#include \"alpha/sub/Sub.h\"" "kv_core")
# Every other spelling of the same include is refused as well. A header
# reached through the include folders is not found there (beta sees no folder
# of alpha's); a path that does not go through them is refused by the check.
foreach(spelling
    "angle|refused by the include folders|<alpha/Alpha.h>|alpha/Alpha.h"
    "angle_subfolder|refused by the include folders|<alpha/sub/Sub.h>|alpha/sub/Sub.h"
    "doubled_slash|refused by the include folders|\"alpha//Alpha.h\"|alpha//Alpha.h"
    "dot_folder|refused by the include folders|\"./alpha/Alpha.h\"|./alpha/Alpha.h"
    "include_next|refused by the include folders|<alpha/Alpha.h>|alpha/Alpha.h|include_next"
    "relative|refused at build|\"../alpha/Alpha.h\"|../alpha/Alpha.h (a header is named by its folder"
    "relative_from_the_root|refused at build|\"../../src/alpha/Alpha.h\"|../../src/alpha/Alpha.h (a header is named"
    "relative_through_own_folder|refused at build|\"../beta/../alpha/Alpha.h\"|../beta/../alpha/Alpha.h (a header"
    "absolute|refused at build|\"@DIR@/src/alpha/Alpha.h\"|/src/alpha/Alpha.h (a header is named by its folder"
    "digraph|refused at build|\"../alpha/Alpha.h\"|../alpha/Alpha.h (a header is named|include|%:"
    "comment_in_directive|refused at build|\"../alpha/Alpha.h\"|../alpha/Alpha.h (a header is named|/**/include")
  string(REPLACE "|" ";" parts "${spelling}")
  list(GET parts 0 name)
  list(GET parts 1 expect)
  list(GET parts 2 header)
  list(GET parts 3 said)
  list(LENGTH parts n)
  set(directive "#include")
  if(n GREATER 4)
    list(GET parts 4 keyword)
    set(directive "#${keyword}")
  endif()
  if(n GREATER 5)
    list(GET parts 5 hash)
    set(directive "${hash}${keyword}")
  endif()
  expect_case(include_spelled_${name} "${expect}" "${said}"
              "#include \"core/Core.h\"\n${directive} ${header}" "kv_core kv_documents")
endforeach()
# A header named by a macro: no textual check reads the name, the include
# folders refuse it; and the check refuses the computed include itself, for
# a path the folders cannot stop.
expect_case(include_through_a_macro "refused by the include folders" "alpha/Alpha.h"
            "#define KV_HEADER <alpha/Alpha.h>\n#include KV_HEADER" "kv_core")
expect_case(include_of_a_path_through_a_macro "refused at build" "(a header is named as it stands, not by a macro)"
            "#define KV_HEADER \"../alpha/Alpha.h\"\n#include KV_HEADER" "kv_core")
# A folder under beta's own named from beta's folder ("own/Own.h" beside
# src/beta/Beta.cpp), not by its folder from src/: found beside the file,
# whatever the include folders say.
expect_case(include_relative_to_the_file "refused at build" "own/Own.h (a header is named by its folder from src/"
            "#include \"own/Own.h\"" "kv_core")
expect_case(link_of_another_subsystem "refused at configure" "kv_beta may not link kv_alpha (src/alpha): a subsystem uses platform"
            "#include \"alpha/Alpha.h\"" "kv_core kv_alpha")
# the link on the list of crossings being removed passes; an include it
# brings within reach is still refused unless the file is on the list too
expect_case(include_through_a_tolerated_link "refused at build" "beta/Beta.cpp: alpha/ (another subsystem"
            "#include \"alpha/Alpha.h\"" "kv_core kv_alpha" "kv_beta>kv_alpha")
expect_case(tolerated_crossing "builds" ""
            "#include \"alpha/Alpha.h\"" "kv_core kv_alpha" "kv_beta>kv_alpha" "src/beta/Beta.cpp>alpha")
file(REMOVE_RECURSE ${WORK})
