# Shared helpers for the Quorvia build.

# quorvia_target_defaults(target): warnings and include roots for our own code.
function(quorvia_target_defaults target)
  target_compile_options(${target} PRIVATE ${QUORVIA_WARNINGS})
endfunction()

# quorvia_above_runtime(target): code above the runtime reaches SDL, libcurl and
# cairo only through src/runtime. Stand-in headers of the same names come first
# on its include path, so that including one of the libraries' own fails to build.
set(QUORVIA_ABOVE_RUNTIME_INCLUDE ${CMAKE_CURRENT_LIST_DIR}/above-runtime)
function(quorvia_above_runtime target)
  target_include_directories(${target} BEFORE PRIVATE ${QUORVIA_ABOVE_RUNTIME_INCLUDE})
endfunction()

# quorvia_test_suite(name dir libs...): one GoogleTest program from every .cpp below dir.
function(quorvia_test_suite name dir)
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  quorvia_target_defaults(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE QUORVIA_TEST_DATA_DIR="${CMAKE_BINARY_DIR}/testdata"
                                             QUORVIA_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  include(GoogleTest)
  # Labelled by their program, so that a preset can run some programs only.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS ${name})
endfunction()
