# The window layer on the real display (the X server CI starts with xvfb-run).
poudrelle_test(NAME display_smoke_tests
    SOURCES display_smoke_test.cpp
    LIBS poudrelle_kit
    LABELS xvfb)
set_property(TEST display_smoke_tests APPEND PROPERTY ENVIRONMENT
    "POUDRELLE_EXAMPLE=$<TARGET_FILE:poudrelle-example>")
