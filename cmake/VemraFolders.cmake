# One static library per source folder, built from every source file in it, so
# that a new file needs no edit here. An empty folder gives an interface target.
function(vemra_folder_library target)
  cmake_parse_arguments(ARG "" "" "SOURCES_DIRS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  if(NOT ARG_SOURCES_DIRS)
    set(ARG_SOURCES_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(dir IN LISTS ARG_SOURCES_DIRS)
    file(GLOB found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  if(sources)
    add_library(${target} STATIC ${sources})
    target_compile_options(${target} PRIVATE ${VEMRA_LIBRARY_OPTIONS} ${VEMRA_FUZZ_COVERAGE})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
    set_property(GLOBAL APPEND PROPERTY VEMRA_ARCHIVES ${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/include ${PROJECT_SOURCE_DIR})
    target_link_libraries(${target} INTERFACE ${ARG_PUBLIC_LIBS})
  endif()
endfunction()

# One GoogleTest program per test folder, from every *.cpp in it.
# DIR defaults to the current folder; LABEL defaults to "unit" (print-server
# tests use "cups", so that they can be run alone or left out).
function(vemra_folder_tests name)
  cmake_parse_arguments(ARG "" "LABEL;DIR" "LIBS" ${ARGN})
  if(NOT ARG_DIR)
    set(ARG_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources} ${PROJECT_SOURCE_DIR}/tests/build_driver_folder.cpp)
  target_compile_options(${name} PRIVATE ${VEMRA_TEST_OPTIONS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VEMRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VEMRA_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(labels unit)
  if(ARG_LABEL)
    set(labels ${ARG_LABEL})
  endif()
  gtest_discover_tests(${name}
    PROPERTIES LABELS "${labels}"
      ENVIRONMENT "VEMRA_DRIVER_DIR=${PROJECT_BINARY_DIR}/driver/"
    DISCOVERY_TIMEOUT 60)
endfunction()
