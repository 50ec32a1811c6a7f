# The browser test of the web build, run by ctest with the other tests. tools/web sets the web
# toolchain up when it is missing (Debian's emscripten and chromium, the libraries built from
# Debian's sources and cached under build/web-deps), builds the page incrementally in build/web
# and plays it in chromium as a phone. The native game of this build draws a screen the page's
# pixels are compared with.
add_test(NAME web_browser COMMAND bash ${CMAKE_SOURCE_DIR}/tools/web test --native $<TARGET_FILE:quizgame>)
set_tests_properties(web_browser PROPERTIES
    TIMEOUT 1800 LABELS "web;process;network" ENVIRONMENT "QUIZ_JOBS=4")
