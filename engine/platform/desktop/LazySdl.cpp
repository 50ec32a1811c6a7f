// The window and sound libraries (SDL2, SDL2_mixer) opened on the first call into them: the
// program is linked without them, so a headless run never loads them and the fifty-odd libraries
// they pull in (X11, Wayland, the sound servers, the music decoders). Each function the desktop
// platform uses forwards to the library's own; when a library cannot be loaded the calls fail
// the way the library reports failure (a negative result, no window, no sound) and say why.
#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_syswm.h>

#include "engine/base/LazyLibrary.h"

namespace {
// The two handles are separate: the SDL_ functions are looked up in the first and the Mix_
// functions in the second, so a window call never needs the sound library.
engine::LazyLibrary sdl("libSDL2-2.0.so.0");
engine::LazyLibrary mixer("libSDL2_mixer-2.0.so.0");
}  // namespace

// decltype takes the function's type from the SDL header without calling it, and #name turns the
// same token into the symbol to look up, so type and symbol cannot drift apart. The result is null
// when the function is not available. Each wrapper must call through that pointer: calling the
// name itself would re-enter the wrapper.
#define SDL_FN(name) QUIZ_LAZY_FUNCTION(sdl, decltype(name), #name)
#define MIX_FN(name) QUIZ_LAZY_FUNCTION(mixer, decltype(name), #name)

// --- the window library -------------------------------------------------------------------------

extern "C" {

// SDL reports success as 0, so -1 sends a caller that tests for a nonzero result down its usual
// error path, where SDL_GetError gives the reason.
int SDL_InitSubSystem(Uint32 flags) {
    auto* f = SDL_FN(SDL_InitSubSystem);
    return f ? f(flags) : -1;
}
void SDL_QuitSubSystem(Uint32 flags) {
    // The functions without a result have no way to report a missing library, so they simply do
    // nothing.
    if (auto* f = SDL_FN(SDL_QuitSubSystem))
        f(flags);
}
const char* SDL_GetError(void) {
    auto* f = SDL_FN(SDL_GetError);
    // A string literal, valid for the whole run and not to be freed, like SDL's own error text.
    // Mix_GetError is SDL_mixer's macro for this function, so sound errors are read here too.
    return f ? f() : "the window library (libSDL2-2.0.so.0) cannot be loaded";
}
SDL_bool SDL_SetHintWithPriority(const char* name, const char* value, SDL_HintPriority priority) {
    auto* f = SDL_FN(SDL_SetHintWithPriority);
    // SDL_FALSE is SDL's answer for a hint that was not set.
    return f ? f(name, value, priority) : SDL_FALSE;
}
SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    auto* f = SDL_FN(SDL_CreateWindow);
    return f ? f(title, x, y, w, h, flags) : nullptr;
}
void SDL_DestroyWindow(SDL_Window* window) {
    if (auto* f = SDL_FN(SDL_DestroyWindow))
        f(window);
}
void SDL_SetWindowTitle(SDL_Window* window, const char* title) {
    if (auto* f = SDL_FN(SDL_SetWindowTitle))
        f(window, title);
}
void SDL_SetWindowMinimumSize(SDL_Window* window, int w, int h) {
    if (auto* f = SDL_FN(SDL_SetWindowMinimumSize))
        f(window, w, h);
}
void SDL_GetWindowSize(SDL_Window* window, int* w, int* h) {
    // Without the library w and h are not written, so a caller that reads them must have given
    // them values first. The same holds for the pixel size below.
    if (auto* f = SDL_FN(SDL_GetWindowSize))
        f(window, w, h);
}
void SDL_GetWindowSizeInPixels(SDL_Window* window, int* w, int* h) {
    if (auto* f = SDL_FN(SDL_GetWindowSizeInPixels))
        f(window, w, h);
}
SDL_Surface* SDL_GetWindowSurface(SDL_Window* window) {
    auto* f = SDL_FN(SDL_GetWindowSurface);
    return f ? f(window) : nullptr;
}
int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int count) {
    auto* f = SDL_FN(SDL_UpdateWindowSurfaceRects);
    return f ? f(window, rects, count) : -1;
}
int SDL_LockSurface(SDL_Surface* surface) {
    auto* f = SDL_FN(SDL_LockSurface);
    return f ? f(surface) : -1;
}
void SDL_UnlockSurface(SDL_Surface* surface) {
    if (auto* f = SDL_FN(SDL_UnlockSurface))
        f(surface);
}
int SDL_ConvertPixels(int width, int height, Uint32 srcFormat, const void* src, int srcPitch,
                      Uint32 dstFormat, void* dst, int dstPitch) {
    auto* f = SDL_FN(SDL_ConvertPixels);
    return f ? f(width, height, srcFormat, src, srcPitch, dstFormat, dst, dstPitch) : -1;
}
int SDL_PollEvent(SDL_Event* event) {
    auto* f = SDL_FN(SDL_PollEvent);
    // 0 means that no event is waiting, so a loop that polls until the queue is empty ends at once
    // and event stays unfilled.
    return f ? f(event) : 0;
}
int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
    auto* f = SDL_FN(SDL_WaitEventTimeout);
    // The same answer as a timeout, but given at once: without the library no time is spent
    // waiting.
    return f ? f(event, timeout) : 0;
}
Uint32 SDL_GetMouseState(int* x, int* y) {
    auto* f = SDL_FN(SDL_GetMouseState);
    // No button held; x and y are left as the caller had them.
    return f ? f(x, y) : 0;
}
void SDL_Delay(Uint32 ms) {
    if (auto* f = SDL_FN(SDL_Delay))
        f(ms);
}
Uint64 SDL_GetPerformanceCounter(void) {
    auto* f = SDL_FN(SDL_GetPerformanceCounter);
    return f ? f() : 0;
}
Uint64 SDL_GetPerformanceFrequency(void) {
    auto* f = SDL_FN(SDL_GetPerformanceFrequency);
    // 1 and not 0, because callers divide by the frequency: with the counter fixed at 0 above, an
    // elapsed time comes out as (0 - 0) / 1 = 0 seconds.
    return f ? f() : 1;
}
int SDL_SetClipboardText(const char* text) {
    auto* f = SDL_FN(SDL_SetClipboardText);
    return f ? f(text) : -1;
}
SDL_bool SDL_GetWindowWMInfo(SDL_Window* window, SDL_SysWMinfo* info) {
    auto* f = SDL_FN(SDL_GetWindowWMInfo);
    return f ? f(window, info) : SDL_FALSE;
}
int SDL_ShowMessageBox(const SDL_MessageBoxData* data, int* button) {
    auto* f = SDL_FN(SDL_ShowMessageBox);
    return f ? f(data, button) : -1;
}

// --- the sound library --------------------------------------------------------------------------

int Mix_OpenAudio(int frequency, Uint16 format, int channels, int chunkSize) {
    auto* f = MIX_FN(Mix_OpenAudio);
    return f ? f(frequency, format, channels, chunkSize) : -1;
}
void Mix_CloseAudio(void) {
    if (auto* f = MIX_FN(Mix_CloseAudio))
        f();
}
int Mix_AllocateChannels(int count) {
    auto* f = MIX_FN(Mix_AllocateChannels);
    // 0 channels allocated, so a caller that sizes its table by the result gets an empty one.
    return f ? f(count) : 0;
}
Mix_Chunk* Mix_LoadWAV(const char* file) {
    auto* f = MIX_FN(Mix_LoadWAV);
    return f ? f(file) : nullptr;
}
void Mix_FreeChunk(Mix_Chunk* chunk) {
    if (auto* f = MIX_FN(Mix_FreeChunk))
        f(chunk);
}
Mix_Chunk* Mix_GetChunk(int channel) {
    auto* f = MIX_FN(Mix_GetChunk);
    return f ? f(channel) : nullptr;
}
int Mix_PlayChannel(int channel, Mix_Chunk* chunk, int loops) {
    auto* f = MIX_FN(Mix_PlayChannel);
    // -1 is also the mixer's answer when no channel is free, so callers handle both cases alike.
    return f ? f(channel, chunk, loops) : -1;
}
int Mix_HaltChannel(int channel) {
    auto* f = MIX_FN(Mix_HaltChannel);
    return f ? f(channel) : 0;
}
int Mix_Playing(int channel) {
    auto* f = MIX_FN(Mix_Playing);
    return f ? f(channel) : 0;
}
int Mix_SetPanning(int channel, Uint8 left, Uint8 right) {
    auto* f = MIX_FN(Mix_SetPanning);
    // For this function 0 is the failure value, unlike most calls here, where 0 means success.
    return f ? f(channel, left, right) : 0;
}
int Mix_Volume(int channel, int volume) {
    auto* f = MIX_FN(Mix_Volume);
    return f ? f(channel, volume) : 0;
}

}  // extern "C"
