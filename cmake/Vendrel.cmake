# vendrel_add_gtest(<name> SOURCES ... LIBS ... [GUI] [LABELS ...])
# One test executable; every TEST() in it becomes its own CTest case. The test main
# creates a QCoreApplication (a QApplication with GUI) before the tests run.
function(vendrel_add_gtest name)
  if(NOT VENDREL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_GUI)
    target_link_libraries(${name} PRIVATE ${T_LIBS} vendrel_gtest_main_gui GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} vendrel_gtest_main GTest::gtest)
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS "${T_LABELS}"
    DISCOVERY_TIMEOUT 60)
endfunction()

function(vendrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()
