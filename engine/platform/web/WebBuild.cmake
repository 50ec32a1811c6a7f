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

# WebAssembly's 128-bit vectors, as the libraries are built (tools/setup-web): the compiler's
# loops (the frame's copy to the canvas, the particles' rasteriser) use them.
add_compile_options(-msimd128)
add_link_options(-msimd128)

set(WEB_SITE ${CMAKE_BINARY_DIR}/site)
set(WEB_LIBS ${QUIZ_WEB_DEPS}/lib)

# The same layers as the other platforms' build (see CMakeLists.txt), with the libraries above.
# --- the engine core --------------------------------------------------------------------------
collect_sources(ENGINE_SOURCES engine)
list(FILTER ENGINE_SOURCES EXCLUDE REGEX "/engine/platform/")
add_library(engine STATIC ${ENGINE_SOURCES})
target_include_directories(engine PUBLIC ${CMAKE_SOURCE_DIR})
target_include_directories(engine SYSTEM PUBLIC
    ${QUIZ_WEB_DEPS}/include ${QUIZ_WEB_DEPS}/include/pixman-1 ${QUIZ_WEB_DEPS}/include/minizip)
target_link_libraries(engine PUBLIC
    ${WEB_LIBS}/libpixman-1.a ${WEB_LIBS}/libpng16.a ${WEB_LIBS}/libjpeg.a ${WEB_LIBS}/libwebp.a
    ${WEB_LIBS}/libsqlite3.a ${WEB_LIBS}/libpugixml.a ${WEB_LIBS}/libminizip.a ${WEB_LIBS}/libz.a)

# --- the game ---------------------------------------------------------------------------------
collect_sources(GAME_SOURCES shell state ui puzzle menus update dialogs)
# The browser's fetch takes the place of libcurl and of the worker threads (web/src).
list(FILTER GAME_SOURCES EXCLUDE REGEX "/update/(QZXAssetsManager|LazyCurl)\\.cpp$")
add_library(game STATIC ${GAME_SOURCES})
target_link_libraries(game PUBLIC engine)

# --- the web platform and its host ------------------------------------------------------------
collect_sources(PLATFORM_WEB_SOURCES engine/platform/web)
add_library(platform_web STATIC ${PLATFORM_WEB_SOURCES})
target_link_libraries(platform_web PUBLIC engine)
# The host seen from the game, and the automation's dump and screen probe (the rest of it drives
# the headless platform, which the page does not have).
file(GLOB HOST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/host/*.cpp)
add_library(host STATIC ${HOST_SOURCES} ${CMAKE_SOURCE_DIR}/host/automation/SceneDump.cpp
                        ${CMAKE_SOURCE_DIR}/host/automation/ScreenProbe.cpp)
target_link_libraries(host PUBLIC game)
collect_sources(HOST_WEB_SOURCES host/web)
add_library(host_web STATIC ${HOST_WEB_SOURCES})
target_link_libraries(host_web PUBLIC host platform_web)

# --- the page's program -----------------------------------------------------------------------
file(GLOB WEB_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/src/*.cpp)
add_executable(quiz ${WEB_APP_SOURCES})
set_target_properties(quiz PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE})
target_link_libraries(quiz PRIVATE host_web)
target_link_options(quiz PRIVATE
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864 -sFETCH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
    -sEXPORTED_FUNCTIONS=_main,_malloc,_free
    -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,FS,addRunDependency,removeRunDependency
    --pre-js ${CMAKE_CURRENT_LIST_DIR}/pre.js
)
set_property(TARGET quiz APPEND PROPERTY LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pre.js)

# The assets reach the page in one of two ways, chosen by the page (?assets=files for the second):
# one preloaded package (quiz-assets.data with its loader quiz-assets.js), or each file fetched on
# its own from assets/ by the list in assets.json. bench/web-bench.mjs times the first frame of
# both.
file(GLOB_RECURSE WEB_ASSET_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
list(FILTER WEB_ASSET_FILES EXCLUDE REGEX "/CREDITS\\.md$")
add_custom_command(OUTPUT ${WEB_SITE}/quiz-assets.data ${WEB_SITE}/quiz-assets.js
    COMMAND ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs
        python3 ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py ${WEB_SITE}/quiz-assets.data
        --preload assets@/assets --exclude CREDITS.md --js-output=${WEB_SITE}/quiz-assets.js
    COMMAND python3 ${CMAKE_CURRENT_LIST_DIR}/asset-list.py ${CMAKE_SOURCE_DIR}/assets
        ${WEB_SITE}/assets ${WEB_SITE}/assets.json
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    DEPENDS ${WEB_ASSET_FILES} ${CMAKE_CURRENT_LIST_DIR}/asset-list.py
    COMMENT "Packing the assets for the page")
add_custom_target(web_assets ALL
    DEPENDS ${WEB_SITE}/quiz-assets.data ${WEB_SITE}/quiz-assets.js)

# The page itself: copied next to the program.
file(GLOB WEB_SHELL_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/shell/*)
foreach(file IN LISTS WEB_SHELL_FILES)
    get_filename_component(name ${file} NAME)
    add_custom_command(OUTPUT ${WEB_SITE}/${name} DEPENDS ${file}
        COMMAND ${CMAKE_COMMAND} -E copy ${file} ${WEB_SITE}/${name})
    list(APPEND WEB_SHELL_OUTPUTS ${WEB_SITE}/${name})
endforeach()
add_custom_target(web_shell ALL DEPENDS ${WEB_SHELL_OUTPUTS})
