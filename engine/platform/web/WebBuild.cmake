# The web build: the engine, the game and the page's host compiled to WebAssembly with Debian's
# emscripten. Configure it through tools/web (or by hand):
#   emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIZ_WEB_DEPS=<prefix>
# where <prefix> is the last line tools/setup-web prints (the C libraries built for the web).
# The page is written to build/web/site: index.html, the program, the asset package, the
# service worker.

set(QUIZ_WEB_DEPS "" CACHE PATH "The libraries built by tools/setup-web")
if(NOT QUIZ_WEB_DEPS OR NOT EXISTS "${QUIZ_WEB_DEPS}/lib/libpixman-1.a")
    message(FATAL_ERROR "QUIZ_WEB_DEPS must name the prefix printed by tools/setup-web")
endif()

set(WEB_SITE ${CMAKE_BINARY_DIR}/site)
set(WEB_LIBS ${QUIZ_WEB_DEPS}/lib)

function(collect_web_sources out)
    set(all)
    foreach(dir IN LISTS ARGN)
        file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
        list(APPEND all ${found})
    endforeach()
    set(${out} ${all} PARENT_SCOPE)
endfunction()

# --- the engine core and the web platform ----------------------------------------------------
collect_web_sources(WEB_ENGINE_SOURCES engine)
# The other platforms and the SDL2 sound stay out; the web platform brings its own.
list(FILTER WEB_ENGINE_SOURCES EXCLUDE REGEX "/engine/platform/(desktop|headless)/")
list(FILTER WEB_ENGINE_SOURCES EXCLUDE REGEX "/engine/audio/MixerAudioEngine\\.cpp$")
add_library(engine_web STATIC ${WEB_ENGINE_SOURCES})
target_include_directories(engine_web PUBLIC ${CMAKE_SOURCE_DIR}
    ${QUIZ_WEB_DEPS}/include ${QUIZ_WEB_DEPS}/include/pixman-1 ${QUIZ_WEB_DEPS}/include/minizip)
target_link_libraries(engine_web PUBLIC
    ${WEB_LIBS}/libpixman-1.a ${WEB_LIBS}/libpng16.a ${WEB_LIBS}/libjpeg.a ${WEB_LIBS}/libwebp.a
    ${WEB_LIBS}/libsqlite3.a ${WEB_LIBS}/libpugixml.a ${WEB_LIBS}/libminizip.a ${WEB_LIBS}/libz.a)

# --- the game ---------------------------------------------------------------------------------
collect_web_sources(WEB_GAME_SOURCES shell state ui puzzle menus update dialogs)
# The browser's fetch takes the place of libcurl and of the worker threads.
list(FILTER WEB_GAME_SOURCES EXCLUDE REGEX "/update/QZXAssetsManager\\.cpp$")
add_library(game_web STATIC ${WEB_GAME_SOURCES})
target_link_libraries(game_web PUBLIC engine_web)

# --- the page's program -----------------------------------------------------------------------
file(GLOB WEB_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/src/*.cpp)
add_executable(quiz ${WEB_APP_SOURCES}
    ${CMAKE_SOURCE_DIR}/host/HostApplication.cpp ${CMAKE_SOURCE_DIR}/host/ScriptedHost.cpp
    ${CMAKE_SOURCE_DIR}/host/HostQuestions.cpp
    ${CMAKE_SOURCE_DIR}/host/automation/SceneDump.cpp)
set_target_properties(quiz PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE})
target_link_libraries(quiz PRIVATE game_web)
target_link_options(quiz PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sFETCH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,FS
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
    "SHELL:--exclude-file ${CMAKE_SOURCE_DIR}/assets/CREDITS.md")
# The asset package follows the assets.
file(GLOB_RECURSE WEB_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
set_property(TARGET quiz APPEND PROPERTY LINK_DEPENDS ${WEB_ASSET_FILES})

# The page itself: copied next to the program.
file(GLOB WEB_SHELL_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/shell/*)
foreach(file IN LISTS WEB_SHELL_FILES)
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${WEB_SITE}/${name} DEPENDS ${file}
        COMMAND ${CMAKE_COMMAND} -E copy ${file} ${WEB_SITE}/${name})
    list(APPEND WEB_SHELL_OUTPUTS ${WEB_SITE}/${name})
endforeach()
add_custom_target(web_shell ALL DEPENDS ${WEB_SHELL_OUTPUTS})
