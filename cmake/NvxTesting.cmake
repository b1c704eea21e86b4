# Test helpers shared by every folder.
#
# nvx_add_gtest(NAME SOURCES a.cpp b.cpp LIBS lib1 lib2 [ENV VAR=value ...])
#   A GoogleTest executable whose tests ctest discovers one by one. Every test runs with the
#   offscreen Qt platform, so no test needs a display, and with a scratch HOME (and the state the
#   platform settings would keep under /var or /etc pointed inside it) so that nothing touches the
#   real user's or machine's files. The Vault is an absent folder unless the test names one: the
#   default `vault = auto` would probe the machine's disks.
#
# nvx_add_fuzz(NAME SOURCE fuzz.cpp LIBS lib1 [CORPUS dir])
#   A libFuzzer target (LLVMFuzzerTestOneInput). With NVX_FUZZ it is a real fuzzer; otherwise it
#   links a replay driver. Either way ctest runs it once over its seed corpus, by default the
#   folder fuzz/corpus/NAME beside the CMakeLists.txt.

function(nvx_add_gtest name)
    if(NVX_FUZZ)
        return()
    endif()
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} nvx_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    set(env QT_QPA_PLATFORM=offscreen HOME=${CMAKE_BINARY_DIR}/test-home
        NVX_PLATFORM_INI=${CMAKE_BINARY_DIR}/test-home/no-platform.ini
        NVX_VAULT=${CMAKE_BINARY_DIR}/test-home/no-vault
        NVX_UPDATE_STATE=${CMAKE_BINARY_DIR}/test-home/update-state
        NVX_BIOS_PASSWORD_FILE=${CMAKE_BINARY_DIR}/test-home/no-bios-password
        NVX_BIN_DIR=${CMAKE_BINARY_DIR}/bin
        # No test reaches the machine's system bus (and a service installed there): those that
        # need one start their own.
        DBUS_SYSTEM_BUS_ADDRESS=unix:path=${CMAKE_BINARY_DIR}/test-home/no-system-bus ${T_ENV})
    if(NVX_SANITIZE)
        # The sanitizers' reports name the line; leaks of the libraries below us (fontconfig, Qt's
        # plugin loader) are not ours to fix and are listed in the suppressions file.
        list(APPEND env ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
            UBSAN_OPTIONS=print_stacktrace=1
            LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan.supp:print_suppressions=0)
    endif()
    # Test discovery flattens list-valued PROPERTIES, which would leave ENVIRONMENT with only its
    # first variable; running each test through `cmake -E env` keeps them all.
    set_property(TARGET ${name} PROPERTY CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env ${env})
    # A test that hangs fails on its own instead of holding the whole run until CI's limit. The
    # sanitizers' instrumented code runs several times slower: the same tests get more time there.
    set(timeout 60)
    if(NVX_SANITIZE)
        set(timeout 240)
    endif()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${timeout})
endfunction()

function(nvx_add_fuzz name)
    cmake_parse_arguments(F "" "SOURCE;CORPUS" "LIBS" ${ARGN})
    if(NOT F_CORPUS)
        set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${name})
    endif()
    if(NVX_FUZZ)
        add_executable(${name} ${F_SOURCE})
        target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_options(${name} PRIVATE -fsanitize=fuzzer)
        target_link_libraries(${name} PRIVATE ${F_LIBS})
        add_test(NAME ${name} COMMAND ${name} -runs=0 ${F_CORPUS})
    else()
        add_executable(${name} ${F_SOURCE} ${PROJECT_SOURCE_DIR}/tests/support/FuzzReplayMain.cpp)
        target_link_libraries(${name} PRIVATE ${F_LIBS})
        add_test(NAME ${name} COMMAND ${name} ${F_CORPUS})
    endif()
    set_tests_properties(${name} PROPERTIES LABELS fuzz)
endfunction()
