# torvex_library(<name> [DEPS <targets>...])
# Builds every .cpp of the calling folder into the static library torvex_<name>.
# Headers are included from src/ as "<name>/Header.h". A folder without sources yet
# gives an interface library, so dependants can already name it.
function(torvex_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    add_library(torvex_${name} STATIC ${sources} ${headers})
    target_include_directories(torvex_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(torvex_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(torvex_${name} INTERFACE)
    target_include_directories(torvex_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(torvex_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# torvex_test(<folder> [DEPS <targets>...] [RESOURCE_LOCK <name>])
# One GoogleTest executable test_<folder> from every .cpp of tests/<folder>. RESOURCE_LOCK: its
# tests never run beside each other nor beside other tests naming the same resource.
function(torvex_test folder)
  cmake_parse_arguments(ARG "" "RESOURCE_LOCK" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(lock_property)
  if(ARG_RESOURCE_LOCK)
    set(lock_property RESOURCE_LOCK ${ARG_RESOURCE_LOCK})
  endif()
  add_executable(test_${folder} ${sources})
  set_target_properties(test_${folder} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_link_libraries(test_${folder} PRIVATE ${ARG_DEPS} torvex_testsupport GTest::gtest GTest::gmock)
  gtest_discover_tests(test_${folder}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TORVEX_SOURCE_DIR=${PROJECT_SOURCE_DIR};TORVEX_PROGRAM_DIR=${CMAKE_BINARY_DIR}"
               ${lock_property}
    DISCOVERY_TIMEOUT 60
    NO_PRETTY_VALUES)
endfunction()
