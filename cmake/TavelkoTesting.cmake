# tavelko_add_test(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>])
# Builds a GoogleTest program with the shared helpers (tests/support) and registers its tests with CTest
# (label "unit" unless told). A program labelled "e2e" is built where TAVELKO_E2E_TESTS is on, any other
# where TAVELKO_UNIT_TESTS is.
# tavelko_add_bench(<name> SOURCES <files...> LIBS <targets...>)
# Builds a Google Benchmark program when TAVELKO_BENCH is on; only the target "benchmarks" builds it.
# tavelko_add_fuzz(<name> SOURCES <files...> LIBS <targets...>)
# Builds a libFuzzer program when TAVELKO_FUZZ is on; only the target "fuzzers" builds it, and with it no
# more of the tree than the fuzz programs link.
include_guard(GLOBAL)
# The tests' own code (their programs and shared helpers, and GoogleTest where it is built here) is
# compiled without optimisation in the optimised builds: it is much of a cold build's time there and gains
# nothing from optimisation. The product code that a test program links is the optimised objects that the
# program is built from.
set(TAVELKO_TEST_CODE_OPTIONS $<$<NOT:$<CONFIG:Debug>>:-O0>)

if(TAVELKO_UNIT_TESTS OR TAVELKO_E2E_TESTS)
    if(WIN32)
        include(WineDifferences)
        # No GoogleTest package for Windows: build Debian's sources with the cross compiler.
        set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
        add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
        foreach(lib gtest gtest_main gmock gmock_main)
            if(NOT TARGET GTest::${lib})
                add_library(GTest::${lib} ALIAS ${lib})
            endif()
            target_compile_options(${lib} PRIVATE ${TAVELKO_TEST_CODE_OPTIONS})
        endforeach()
    else()
        find_package(GTest REQUIRED)
    endif()
    include(GoogleTest)
endif()
if((TAVELKO_UNIT_TESTS OR TAVELKO_E2E_TESTS) AND NOT WIN32)
    # The locales that the language tests choose, made from the sources of Debian's locales package into a
    # folder of the build (the tests' LOCPATH), whatever the machine has generated. The host's localedef
    # makes them for an arm64 build too: both are little-endian and 64-bit, so glibc reads the same files.
    set(TAVELKO_TEST_LOCPATH ${CMAKE_BINARY_DIR}/test-locales)
    find_program(TAVELKO_LOCALEDEF localedef REQUIRED)
    set(locales)
    foreach(locale C en_US ja_JP de_DE)
        set(folder ${TAVELKO_TEST_LOCPATH}/${locale}.UTF-8)
        add_custom_command(OUTPUT ${folder}/LC_CTYPE
            COMMAND ${CMAKE_COMMAND} -E make_directory ${TAVELKO_TEST_LOCPATH}
            COMMAND ${TAVELKO_LOCALEDEF} -c -i ${locale} -f UTF-8 ${folder}
            COMMENT "Making the locale ${locale}.UTF-8 for the tests")
        list(APPEND locales ${folder}/LC_CTYPE)
    endforeach()
    add_custom_target(test_locales DEPENDS ${locales})
endif()
if(TAVELKO_BENCH)
    find_package(benchmark REQUIRED)
    add_custom_target(benchmarks)
endif()
if(TAVELKO_FUZZ)
    add_custom_target(fuzzers)
endif()

function(tavelko_add_test name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
    if(NOT T_LABELS)
        set(T_LABELS unit)
    endif()
    if("e2e" IN_LIST T_LABELS)
        set(wanted ${TAVELKO_E2E_TESTS})
    else()
        set(wanted ${TAVELKO_UNIT_TESTS})
    endif()
    if(NOT wanted)
        return()
    endif()
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} test_support GTest::gmock GTest::gtest_main project_warnings)
    target_compile_options(${name} PRIVATE ${TAVELKO_TEST_CODE_OPTIONS})
    target_compile_definitions(${name} PRIVATE TAVELKO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    if(CMAKE_CROSSCOMPILING AND NOT WIN32)
        # Each test in a process of its own, as natively: the arm64 program under qemu, through a script
        # that its death tests and the programs it starts can use again (tests/support/emulated-test).
        set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
            "${PROJECT_SOURCE_DIR}/tests/support/emulated-test;${CMAKE_CROSSCOMPILING_EMULATOR}")
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${T_LABELS}")
    elseif(CMAKE_CROSSCOMPILING)
        # Discovery would start every test program under the emulator at build time; run each whole instead.
        add_test(NAME ${name} COMMAND ${name})
        set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
        if(DEFINED TAVELKO_WINE_SKIP_${name})
            # Cases that meet a known gap of Wine (cmake/WineDifferences.cmake); Windows itself runs them.
            list(JOIN TAVELKO_WINE_SKIP_${name} ":" skip)
            set_tests_properties(${name} PROPERTIES ENVIRONMENT "GTEST_FILTER=-${skip}")
        endif()
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS "${T_LABELS}")
    endif()
endfunction()

function(tavelko_add_bench name)
    if(NOT TAVELKO_BENCH)
        return()
    endif()
    cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} EXCLUDE_FROM_ALL ${B_SOURCES})
    target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark project_warnings)
    add_dependencies(benchmarks ${name})
endfunction()

function(tavelko_add_fuzz name)
    if(NOT TAVELKO_FUZZ)
        return()
    endif()
    cmake_parse_arguments(F "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} EXCLUDE_FROM_ALL ${F_SOURCES})
    target_link_libraries(${name} PRIVATE ${F_LIBS} project_warnings)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzzers ${name})
endfunction()
