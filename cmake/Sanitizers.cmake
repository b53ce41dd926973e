# PELUN_SANITIZE builds everything, tests and child programs included, with AddressSanitizer
# (LeakSanitizer with it) and UndefinedBehaviorSanitizer. Any report ends the process with an
# error, so a test that triggers one fails.
option(PELUN_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

# What every test process (and every program a test starts) runs with.
set(PELUN_TEST_ENVIRONMENT "QT_QPA_PLATFORM=offscreen")

if(PELUN_SANITIZE)
    set(pelun_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all
        -fno-omit-frame-pointer)
    add_compile_options(${pelun_sanitize_flags})
    add_link_options(${pelun_sanitize_flags})
    set(pelun_suppressions ${PROJECT_SOURCE_DIR}/tests/sanitizer)
    list(APPEND PELUN_TEST_ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0:detect_stack_use_after_return=1:strict_string_checks=1"
        "LSAN_OPTIONS=suppressions=${pelun_suppressions}/lsan.supp:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=${pelun_suppressions}/ubsan.supp")
endif()
