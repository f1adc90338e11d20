# The build's own check, tried on a tiny tree that uses the project's
# cmake/Kolvara.cmake and cmake/CheckIncludes.cmake: a subsystem that uses
# platform, core and documents (and its own subfolder) builds; one that
# includes a header of another subsystem, or links another subsystem's
# library, is refused with the check's message.
#
#   cmake -DROOT=<source tree> -DWORK=<a folder of its own> -P BuildCheck.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DROOT=... -DWORK=... -P BuildCheck.cmake")
endif()
string(RANDOM LENGTH 8 run)
set(WORK "${WORK}/${run}")
find_program(NINJA ninja)
set(generator)
if(NINJA)
  set(generator -G Ninja)
endif()

# A tree: platform/a, core, documents, alpha (with alpha/sub), beta, app.
# `beta_source` is what src/beta/Beta.cpp holds, `beta_deps` what kv_beta links.
function(make_tree dir beta_source beta_deps allowed)
  file(REMOVE_RECURSE ${dir})
  file(MAKE_DIRECTORY ${dir}/cmake)
  file(COPY ${ROOT}/cmake/Kolvara.cmake ${ROOT}/cmake/CheckIncludes.cmake DESTINATION ${dir}/cmake)
  file(WRITE ${dir}/CMakeLists.txt
       "cmake_minimum_required(VERSION 3.25)\nproject(Tiny CXX)\ninclude(cmake/Kolvara.cmake)\n"
       "set(KV_CROSSINGS_BEING_REMOVED ${allowed})\n"
       "set(KV_FOLDERS platform/a core documents alpha alpha/sub beta app)\nkv_add_folders()\n")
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
    file(WRITE ${dir}/src/${folder}/CMakeLists.txt "kv_library(${target} DEPS ${deps})\n")
    file(WRITE ${dir}/src/${folder}/${name}.h "#pragma once\nint ${name}();\n")
    file(WRITE ${dir}/src/${folder}/${name}.cpp "${includes}\n#include \"${folder}/${name}.h\"\nint ${name}() { return 1; }\n")
  endforeach()
  file(WRITE ${dir}/src/beta/CMakeLists.txt "kv_library(kv_beta DEPS ${beta_deps})\n")
  file(WRITE ${dir}/src/beta/Beta.h "#pragma once\nint Beta();\n")
  file(WRITE ${dir}/src/beta/Beta.cpp "${beta_source}\n#include \"beta/Beta.h\"\nint Beta() { return 2; }\n")
endfunction()

# Configures and builds; `expect` is "builds", "refused at configure" or
# "refused at build", `message` a text the refusal must carry.
function(expect_case name expect message beta_source beta_deps)
  set(dir ${WORK}/${name})
  make_tree(${dir} "${beta_source}" "${beta_deps}" "${ARGN}")
  execute_process(COMMAND ${CMAKE_COMMAND} ${generator} -S ${dir} -B ${dir}/build
                  RESULT_VARIABLE configured OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(said "${out}${err}")
  if(configured EQUAL 0)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${dir}/build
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
      message(FATAL_ERROR "${name}: refused at configure, not by the include check:\n${said}")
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
expect_case(link_of_another_subsystem "refused at configure" "kv_beta may not link kv_alpha (src/alpha): a subsystem uses platform"
            "#include \"alpha/Alpha.h\"" "kv_core kv_alpha")
# the link on the list of crossings being removed passes; an include it
# brings within reach is still refused unless the file is on the list too
expect_case(include_through_a_tolerated_link "refused at build" "beta/Beta.cpp: alpha/ (another subsystem"
            "#include \"alpha/Alpha.h\"" "kv_core kv_alpha" "kv_beta>kv_alpha")
expect_case(tolerated_crossing "builds" ""
            "#include \"alpha/Alpha.h\"" "kv_core kv_alpha" "kv_beta>kv_alpha" "src/beta/Beta.cpp>alpha")
file(REMOVE_RECURSE ${WORK})
