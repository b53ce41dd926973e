# PELUN_SANITIZE builds everything, tests and child programs included, with AddressSanitizer
# (LeakSanitizer with it) and UndefinedBehaviorSanitizer. Any report ends the process with an
# error, so a test that triggers one fails.
# PELUN_FUZZ adds libFuzzer's coverage instrumentation to all of it and builds the harnesses
# in tests/fuzz; it needs clang and implies PELUN_SANITIZE.
option(PELUN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(PELUN_FUZZ "Build the libFuzzer harnesses (clang only) and their smoke tests" OFF)

# What every test process (and every program a test starts) runs with.
set(PELUN_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

if(PELUN_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "PELUN_FUZZ needs clang (libFuzzer): configure with CXX=clang++")
    endif()
    set(PELUN_SANITIZE ON CACHE BOOL "" FORCE)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(PELUN_SANITIZE)
    set(pelun_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_compile_options(${pelun_sanitize_flags})
    add_link_options(${pelun_sanitize_flags})
    set(pelun_suppressions ${PROJECT_SOURCE_DIR}/tests/sanitizer)
    list(APPEND PELUN_TEST_ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:strict_string_checks=1:suppressions=${pelun_suppressions}/asan.supp"
        "LSAN_OPTIONS=suppressions=${pelun_suppressions}/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${pelun_suppressions}/ubsan.supp")
endif()

# The same environment for scripts that run the build's programs themselves (scripts/fuzz).
set(pelun_environment_script "")
foreach(assignment IN LISTS PELUN_TEST_ENVIRONMENT)
    string(APPEND pelun_environment_script "export ${assignment}\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/test-environment.sh "${pelun_environment_script}")
