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
  # The forms and lists are declared as aggregates whose fields not named keep their
  # defaults, so a missing initializer is the style there, not a slip.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
endfunction()

# vendrel_add_form_area(<name> SOURCES ... [TESTS ...] [LIBS ...] [TEST_ONLY])
# The forms of one client area: an object library of self-registering declarations
# (so none is dropped at link time) with the frames linked. It joins the form walker's
# list and, unless TEST_ONLY (the frames' own samples), the program's list; both lists
# are linked at the end of configuration (vendrel_link_form_areas), so no area depends
# on the order in which folders are added. TESTS, when given, become the test
# executable <name>_tests over a real server.
function(vendrel_add_form_area name)
  cmake_parse_arguments(A "TEST_ONLY" "" "SOURCES;TESTS;LIBS" ${ARGN})
  if(A_TEST_ONLY AND NOT VENDREL_BUILD_TESTS)
    return()
  endif()
  add_library(${name} OBJECT ${A_SOURCES})
  target_link_libraries(${name} PUBLIC vendrel_client_frames ${A_LIBS})
  vendrel_warnings(${name})
  if(NOT A_TEST_ONLY)
    set_property(GLOBAL APPEND PROPERTY VENDREL_PROGRAM_FORM_AREAS ${name})
  endif()
  set_property(GLOBAL APPEND PROPERTY VENDREL_FORM_AREAS ${name})
  if(A_TESTS AND VENDREL_BUILD_TESTS)
    vendrel_add_gtest(${name}_tests GUI SOURCES ${A_TESTS} LIBS ${name} vendrel_client_testing)
  endif()
endfunction()

# vendrel_link_form_areas(<target> [PROGRAM]): links every form area into the target:
# those of the program (PROGRAM) or all of them, the frames' samples too (the walker).
# Call it deferred to the end of the top directory, so that it takes in the areas
# added after the target:
#   cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL vendrel_link_form_areas VendrelClt PROGRAM)
function(vendrel_link_form_areas target)
  cmake_parse_arguments(L "PROGRAM" "" "" ${ARGN})
  if(L_PROGRAM)
    get_property(areas GLOBAL PROPERTY VENDREL_PROGRAM_FORM_AREAS)
  else()
    get_property(areas GLOBAL PROPERTY VENDREL_FORM_AREAS)
  endif()
  if(areas)
    target_link_libraries(${target} PRIVATE ${areas})
  endif()
endfunction()
