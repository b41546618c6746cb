# The X screen (windows, pixels, the cursor) is read through Xlib by the tests (the X server CI starts with xvfb-run).
pkg_check_modules(POUDRELLE_XLIB REQUIRED IMPORTED_TARGET x11 xfixes)

# The window layer on the real display; its window threads also run under ThreadSanitizer.
poudrelle_test(NAME display_smoke_tests
    SOURCES display_smoke_test.cpp
    LIBS poudrelle_kit PkgConfig::POUDRELLE_XLIB
    LABELS threaded xvfb)
add_dependencies(display_smoke_tests poudrelle-example poudrelle)
set_property(TEST display_smoke_tests APPEND PROPERTY ENVIRONMENT
    "POUDRELLE_EXAMPLE=$<TARGET_FILE:poudrelle-example>"
    "POUDRELLE_EDITOR=$<TARGET_FILE:poudrelle>")

# The cases every display must pass (tests/support/DisplayCases.h), here on SDL's.
poudrelle_test(NAME display_cases_tests
    SOURCES display_cases_test.cpp
    LIBS poudrelle_kit PkgConfig::POUDRELLE_XLIB
    LABELS threaded xvfb)

# The example program driven on the X screen; under the sanitizers its exit is checked for leaks.
poudrelle_test(NAME example_e2e_tests
    SOURCES example_e2e_test.cpp
    LIBS PkgConfig::POUDRELLE_XLIB
    LABELS threaded xvfb)
add_dependencies(example_e2e_tests poudrelle-example)
set_property(TEST example_e2e_tests APPEND PROPERTY ENVIRONMENT
    "POUDRELLE_EXAMPLE=$<TARGET_FILE:poudrelle-example>")

# Both move the pointer and read the one X screen: never at the same time.
set_tests_properties(display_smoke_tests display_cases_tests example_e2e_tests PROPERTIES
    RESOURCE_LOCK x_screen)
