# Shared settings for the project's own targets.

# Where a fresh data folder is copied from. Programs are not told (no build path is compiled in): scripts/run
# and the tests name it through KELVORA_RESOURCES, as they name the .xls helper through KELVORA_XLS_HELPER.
set(KELVORA_RESOURCES_DIR "${PROJECT_SOURCE_DIR}/resources")
set(KELVORA_TEST_ENVIRONMENT
  "QT_QPA_PLATFORM=offscreen;KELVORA_RESOURCES=${KELVORA_RESOURCES_DIR};KELVORA_XLS_HELPER=$<TARGET_FILE:kelvora-xls>")

function(kelvora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
endfunction()

# kelvora_library(name SOURCES ... DEPS ...)
function(kelvora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  kelvora_warnings(${name})
endfunction()

# kelvora_test(name SOURCES ... DEPS ...): one Qt Test executable run by CTest offscreen.
# A test program; with BOTH_ENGINES it runs a second time against the run's PostgreSQL server (label "postgres").
# Without that server (ctest alone, not scripts/test) the second run is skipped: exit code 77, see TestServer.
function(kelvora_test name)
  cmake_parse_arguments(ARG "BOTH_ENGINES" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test test_support ${ARG_DEPS})
  kelvora_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${KELVORA_TEST_ENVIRONMENT}"
    TIMEOUT 300)
  if(ARG_BOTH_ENGINES)
    add_test(NAME ${name}_postgres COMMAND ${name})
    set_tests_properties(${name}_postgres PROPERTIES
      ENVIRONMENT "${KELVORA_TEST_ENVIRONMENT};KELVORA_TEST_ENGINE=postgres"
      LABELS postgres
      SKIP_RETURN_CODE 77
      TIMEOUT 300)
  endif()
endfunction()
