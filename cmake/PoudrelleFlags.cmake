# Warnings, sanitizers and the helpers every folder uses to declare its targets.

# Four-character codes ('SYNT') are how the platform names messages and types.
add_compile_options(-Wall -Wextra -Wno-multichar)
if(POUDRELLE_WERROR)
    add_compile_options(-Werror)
endif()

# The fuzzer needs edge coverage from the whole program, not only from each target's own file:
# every library is instrumented here, and only the fuzz targets link libFuzzer itself. The
# coverage hooks come with the AddressSanitizer runtime, so a fuzz build always has it.
if(POUDRELLE_FUZZ)
    if(NOT POUDRELLE_SANITIZE)
        set(POUDRELLE_SANITIZE address undefined)
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(POUDRELLE_SANITIZE)
    string(REPLACE ";" "," _san "${POUDRELLE_SANITIZE}")
    add_compile_options(-fsanitize=${_san} -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=${_san})
    if(_san MATCHES "undefined")
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()

# Every file of the program includes from the repository root and from kit/.
function(poudrelle_includes target)
    target_include_directories(${target} PUBLIC ${POUDRELLE_ROOT} ${POUDRELLE_ROOT}/kit)
endfunction()

# poudrelle_module(NAME SOURCES... ) builds an object library of one folder's sources.
function(poudrelle_module name)
    set(_src ${ARGN})
    if(NOT _src)
        set(_src ${POUDRELLE_ROOT}/kit/empty.cpp)
    endif()
    add_library(${name} OBJECT ${_src})
    poudrelle_includes(${name})
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# Collects the .cpp files of the given folders (relative to the repository root).
function(poudrelle_sources out)
    set(_all)
    foreach(dir ${ARGN})
        file(GLOB _found CONFIGURE_DEPENDS ${POUDRELLE_ROOT}/${dir}/*.cpp)
        list(APPEND _all ${_found})
    endforeach()
    set(${out} ${_all} PARENT_SCOPE)
endfunction()

# poudrelle_test(NAME SOURCES ... LIBS ... LABELS ...) adds one GoogleTest executable as one CTest test.
function(poudrelle_test)
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
    set(name ${T_NAME})
    add_executable(${name} ${T_SOURCES})
    poudrelle_includes(${name})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
    # A test of the whole kit or of the program chooses the backends it runs on.
    if("poudrelle_kit" IN_LIST T_LIBS OR "poudrelle_core" IN_LIST T_LIBS)
        target_sources(${name} PRIVATE ${POUDRELLE_ROOT}/tests/support/TestBackends.cpp)
    endif()
    add_test(NAME ${name} COMMAND ${name})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT}
        ENVIRONMENT "POUDRELLE_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data;SDL_AUDIODRIVER=dummy;POUDRELLE_NO_SETTINGS=1")
    if(T_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()
