# One static library per subsystem folder. Sources are collected from the folder
# (and its subfolders), so adding a file needs no edit here.
function(lexitrak_library name)
  cmake_parse_arguments(ARG "" "" "LINKS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.hpp)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ex}")
  endforeach()
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS})
endfunction()

# One test executable per test folder; every *.cpp in it is a part of it.
function(lexitrak_test_folder name)
  cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources} ${CMAKE_CURRENT_SOURCE_DIR}/common/test_main.cpp)
  target_include_directories(test_${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(test_${name} PRIVATE
      LEXITRAK_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      LEXITRAK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data"
      LEXITRAK_PROGRAM_DIR="${LEXITRAK_PROGRAM_DIR}")
  target_link_libraries(test_${name} PRIVATE ${ARG_LINKS} GTest::gtest GTest::gmock Qt6::Test Qt6::Widgets)
  # QT_QPA_PLATFORM=offscreen is set by the shared test main when unset.
  gtest_discover_tests(test_${name}
      DISCOVERY_MODE PRE_TEST
      PROPERTIES ENVIRONMENT "LEXITRAK_HOME=${LEXITRAK_PROGRAM_DIR}"
                 TIMEOUT 300
                 LABELS ${name})
endfunction()
