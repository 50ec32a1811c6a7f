#pragma once
// Puts a message box over the middle of the game window. SDL parents its boxes to the window
// but, on X11 without a window manager to do it, leaves them where its own arithmetic put them,
// often beside the window. While a box is being shown (SDL_ShowMessageBox blocks the main
// thread), a helper thread on a connection of its own finds the box by its title and moves it.
// Where X11 is not there (another video driver, no libX11) it does nothing.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

struct SDL_Window;

class MessageBoxPlacement {
public:
    // Starts looking for the top-level window titled `title` to centre it over `window`.
    MessageBoxPlacement(SDL_Window* window, std::string title);
    // Stops looking (the box has gone) and waits for the helper.
    ~MessageBoxPlacement();
    MessageBoxPlacement(const MessageBoxPlacement&) = delete;
    MessageBoxPlacement& operator=(const MessageBoxPlacement&) = delete;

private:
    void run(void* display, unsigned long gameWindow, std::string title,
             std::vector<unsigned long> before);

    std::atomic<bool> mDone{false};
    std::thread mHelper;
};
