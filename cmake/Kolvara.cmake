# The build's shape: one list of folders (top CMakeLists.txt, KV_FOLDERS), one
# static library per folder, and the rule that dependencies point one way:
#   platform  <-  core  <-  subsystems  <-  app
# A library links only libraries of its own layer or below, and includes only
# headers of the libraries it links (directly or through them). A subsystem
# uses platform, core and documents only, never another subsystem: the
# subfolders of a subsystem (affairs/printouts, masterdata/students) belong
# to it, and what one subsystem needs of another comes through an interface
# in core that src/app registers. All of it is checked: the links when CMake
# runs, the includes whenever a source changes.

# The layer of a folder under src/: 0 platform, 1 core, 2 subsystem, 3 program.
function(kv_folder_layer folder out)
  if(folder MATCHES "^platform/")
    set(${out} 0 PARENT_SCOPE)
  elseif(folder MATCHES "^core(/|$)")
    set(${out} 1 PARENT_SCOPE)
  elseif(folder STREQUAL "app")
    set(${out} 3 PARENT_SCOPE)
  else()
    set(${out} 2 PARENT_SCOPE)
  endif()
endfunction()

# The subsystem a folder belongs to: its first part ("affairs/printouts" is
# affairs); empty for platform, core and the program.
function(kv_folder_subsystem folder out)
  kv_folder_layer(${folder} layer)
  set(subsystem "")
  if(layer EQUAL 2)
    string(REGEX REPLACE "/.*$" "" subsystem "${folder}")
  endif()
  set(${out} "${subsystem}" PARENT_SCOPE)
endfunction()

# Crossings from one subsystem into another that are being removed, each as
# "kv_from>kv_to" (a link) or "src/file>folder" (an include). Only the
# listed ones pass; a new crossing fails the build as any other does. Empty:
# none is left.
set(KV_CROSSINGS_BEING_REMOVED "")

# The folders of the libraries `target` links, itself and all they link in turn.
function(kv_link_closure target out)
  set(seen "")
  set(queue ${target})
  set(folders "")
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    get_target_property(folder ${t} KV_FOLDER)
    if(folder)
      list(APPEND folders ${folder})
    endif()
    if(t STREQUAL target OR t MATCHES "^kv_")
      get_target_property(links ${t} LINK_LIBRARIES)
      if(links)
        list(APPEND queue ${links})
      endif()
    endif()
  endwhile()
  set(${out} ${folders} PARENT_SCOPE)
endfunction()

# Refuses a link against a library of a higher layer, against another
# subsystem's library (documents is for every subsystem), or against a
# library not yet defined (KV_FOLDERS lists folders in dependency order).
function(kv_check_links target layer)
  get_target_property(own_folder ${target} KV_FOLDER)
  kv_folder_subsystem(${own_folder} own_subsystem)
  get_target_property(links ${target} LINK_LIBRARIES)
  foreach(dep IN LISTS links)
    if(NOT dep MATCHES "^kv_" OR dep MATCHES "^kv_testsupport")
      continue()
    endif()
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "${target} links ${dep}, which is not defined before it: "
                          "list its folder earlier in KV_FOLDERS, or drop the link.")
    endif()
    get_target_property(dep_folder ${dep} KV_FOLDER)
    if(NOT dep_folder)
      continue()
    endif()
    kv_folder_layer(${dep_folder} dep_layer)
    if(dep_layer GREATER layer)
      message(FATAL_ERROR "${target} may not link ${dep} (src/${dep_folder}): "
                          "dependencies point platform <- core <- subsystems <- app.")
    endif()
    kv_folder_subsystem(${dep_folder} dep_subsystem)
    if(own_subsystem AND dep_subsystem AND NOT dep_subsystem STREQUAL own_subsystem
       AND NOT dep_subsystem STREQUAL "documents" AND NOT "${target}>${dep}" IN_LIST KV_CROSSINGS_BEING_REMOVED)
      message(FATAL_ERROR "${target} may not link ${dep} (src/${dep_folder}): a subsystem uses platform, "
                          "core and documents only; what it needs of another subsystem comes through an "
                          "interface in core that src/app registers.")
    endif()
  endforeach()
endfunction()

# Adds the include check to `target`: every `#include "folder/Name.h"` of its
# sources must name a folder of a library it links (see kv_link_closure), and
# a subsystem's sources no folder of another subsystem.
function(kv_check_includes target)
  kv_link_closure(${target} allowed)
  set(own_subsystem "")
  get_target_property(own_folder ${target} KV_FOLDER)
  if(own_folder)
    kv_folder_subsystem(${own_folder} own_subsystem)
  endif()
  set(subsystem_folders "")
  foreach(folder IN LISTS KV_FOLDERS)
    kv_folder_subsystem(${folder} subsystem)
    if(subsystem AND NOT subsystem STREQUAL "documents")
      list(APPEND subsystem_folders "${folder}=${subsystem}")
    endif()
  endforeach()
  get_target_property(sources ${target} SOURCES)
  set(checked "")
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.(cpp|h)$")
      list(APPEND checked ${s})
    endif()
  endforeach()
  set(dir ${CMAKE_BINARY_DIR}/kv_includes)
  set(config ${dir}/${target}.cmake)
  file(CONFIGURE OUTPUT ${config} CONTENT
       "set(TARGET [[${target}]])\nset(ALLOWED [[${allowed}]])\nset(FOLDERS [[${KV_FOLDERS}]])\nset(SOURCES [[${checked}]])\nset(SUBSYSTEM [[${own_subsystem}]])\nset(SUBSYSTEM_FOLDERS [[${subsystem_folders}]])\nset(ROOT [[${PROJECT_SOURCE_DIR}]])\nset(EXCEPTIONS [[${KV_CROSSINGS_BEING_REMOVED}]])\n")
  set(stamp ${dir}/${target}.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DCONFIG=${config} -DSTAMP=${stamp} -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    DEPENDS ${checked} ${config} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${stamp})
endfunction()

# Gives `target` an include folder of its own, build/kv_include/<target>,
# holding a link to each header of the calling folder under the folder's name
# ("finance/Money.h"), and exports it. There is no include root over all of
# src/: a target finds the headers of the libraries it links (directly or
# through them) and of no other, whatever the spelling of the include.
function(kv_export_headers target folder)
  set(root ${CMAKE_BINARY_DIR}/kv_include/${target})
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(header IN LISTS headers)
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${root})
endfunction()

# Marks `target` as the library of the calling folder, exports its headers and
# checks its links and includes. kv_library does this; a folder that builds
# its library by hand (src/app) calls it itself after linking.
function(kv_register_library target)
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set_target_properties(${target} PROPERTIES KV_FOLDER ${folder})
  kv_export_headers(${target} ${folder})
  set_property(GLOBAL APPEND PROPERTY KV_LIBRARIES ${target})
  kv_folder_layer(${folder} layer)
  kv_check_links(${target} ${layer})
  kv_check_includes(${target})
endfunction()

# kv_library(NAME DEPS a b c): a static library from every source file in the
# calling folder, linked to the listed targets.
function(kv_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  kv_register_library(${name})
endfunction()

# The test binaries share one precompiled header of the Qt and GoogleTest
# headers nearly every test includes (KV_TEST_PCH=OFF builds without it).
# It is built once, by kv_test_pch, and reused by every kv_test binary. It
# leaves out QtTest, which few tests include: a larger header costs every
# test compile the time to load it.
option(KV_TEST_PCH "Precompile the common headers of the test binaries" ON)
function(kv_test_pch)
  if(NOT KV_TEST_PCH)
    return()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/kv_test_pch.cpp "// holds the tests' precompiled header\n")
  add_library(kv_test_pch OBJECT ${CMAKE_BINARY_DIR}/kv_test_pch.cpp)
  set_target_properties(kv_test_pch PROPERTIES AUTOMOC OFF)
  target_link_libraries(kv_test_pch PRIVATE Qt6::Widgets GTest::gtest)
  target_precompile_headers(kv_test_pch PRIVATE
    <gtest/gtest.h>
    <QApplication> <QCoreApplication> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QList> <QObject>
    <QString> <QStringList> <QTemporaryDir> <QTimer> <QVariant> <QWidget> <QLineEdit> <QPushButton>
    <QComboBox> <QCheckBox>
    <functional> <memory> <optional>)
endfunction()

# kv_test(NAME DEPS a b c [SCREEN WxH]): one GoogleTest binary from every
# source file in the calling folder; each test case becomes its own ctest
# entry. A test includes only headers of what it links, as a library does.
# Its windows show on the offscreen platform's screen, 800×800, or the one
# SCREEN names (tests/fixtures/screens/WxH.json, the platform's
# configuration file).
function(kv_test name)
  cmake_parse_arguments(ARG "" "SCREEN" "DEPS" ${ARGN})
  set(platform "offscreen")
  if(ARG_SCREEN)
    set(screen ${PROJECT_SOURCE_DIR}/tests/fixtures/screens/${ARG_SCREEN}.json)
    if(NOT EXISTS ${screen})
      message(FATAL_ERROR "kv_test(${name}): no screen ${screen}")
    endif()
    set(platform "offscreen:configfile=${screen}")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kv_testsupport kv_testsupport_folders kv_testsupport_progress
                        GTest::gtest Qt6::Test)
  if(TARGET kv_test_pch)
    target_precompile_headers(${name} REUSE_FROM kv_test_pch)
  endif()
  kv_check_includes(${name})
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=${platform}" TIMEOUT 300)
endfunction()

# Adds every folder of KV_FOLDERS: src/<folder> must exist; tests/<folder> is
# added where the folder has tests, and a tests/ folder that matches no
# listed folder stops the build (a misspelt or forgotten name is never skipped).
function(kv_add_folders)
  foreach(folder IN LISTS KV_FOLDERS)
    if(NOT EXISTS ${PROJECT_SOURCE_DIR}/src/${folder}/CMakeLists.txt)
      message(FATAL_ERROR "KV_FOLDERS lists ${folder}, but src/${folder}/CMakeLists.txt does not exist.")
    endif()
    add_subdirectory(${PROJECT_SOURCE_DIR}/src/${folder} ${PROJECT_BINARY_DIR}/src/${folder})
  endforeach()
  foreach(folder IN LISTS KV_FOLDERS)
    if(EXISTS ${PROJECT_SOURCE_DIR}/tests/${folder}/CMakeLists.txt)
      add_subdirectory(${PROJECT_SOURCE_DIR}/tests/${folder} ${PROJECT_BINARY_DIR}/tests/${folder})
    endif()
  endforeach()
  file(GLOB_RECURSE test_lists CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR}/tests
       ${PROJECT_SOURCE_DIR}/tests/*/CMakeLists.txt)
  foreach(list IN LISTS test_lists)
    get_filename_component(folder ${list} DIRECTORY)
    if(NOT folder IN_LIST KV_FOLDERS AND NOT folder STREQUAL "support")
      message(FATAL_ERROR "tests/${folder} matches no folder of KV_FOLDERS: add src/${folder} to the list or move the tests.")
    endif()
  endforeach()
endfunction()
