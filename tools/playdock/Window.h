// The runner's window (`playdock run --window`): an SDL2 window of the frame size times the
// zoom that shows each drawn frame and turns the mouse into touches and Esc or Backspace
// into the back key; F5 asks for a relaunch and F12 for a screenshot. With --gles the window
// holds a GL ES 2.0 context instead, which the engine draws into as it draws into a phone's
// GL surface. SDL2 is not linked: its library is opened when a window is asked for, so runs
// without a window never load it. Without SDL2 or without a display, opening fails with the
// reason.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "HostScript.h"
#include "playdock/playdock.h"

namespace playdock_runner {

class Window {
public:
    // Opens a window for frames of width x height pixels shown `zoom` times as large;
    // nullptr, with the reason, when SDL2 or the display is missing.
    static std::unique_ptr<Window> open(int width, int height, double zoom, std::string& error);
    // Opens a window of width x height pixels times the zoom whose GL ES 2.0 context is
    // current on this thread; its touches are in the window's pixels. nullptr, with the
    // reason, when SDL2, the display or GL ES is missing.
    static std::unique_ptr<Window> openGles(int width, int height, double zoom, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Takes the input that arrived since the last call, as the host actions it stands for
    // (touches in frame pixels, the back key); false once the window has been closed.
    bool takeInput(std::vector<HostAction>& actions);
    // Whether the relaunch key (F5) was pressed since the last call.
    bool takeRelaunch() { return std::exchange(relaunch_, false); }
    // Whether the screenshot key (F12) was pressed since the last call.
    bool takeScreenshot() { return std::exchange(screenshot_, false); }
    // Shows a frame, scaled by the zoom.
    void show(const playdock_frame_info& frame);
    // Shows what was drawn into the GL context; with `keep`, readPixels() gives it after.
    void present(bool keep);
    // The size of the GL context's drawable in pixels (0 x 0 without a context).
    void drawableSize(int& width, int& height) const;
    // What the window shows now, as RGBA rows (top first) of width x height pixels; empty
    // when it cannot be read.
    std::vector<unsigned char> readPixels(int& width, int& height) const;

private:
    struct Handles;
    explicit Window(std::unique_ptr<Handles> handles, double zoom);

    std::unique_ptr<Handles> handles_;
    double zoom_;
    bool mouseDown_ = false;
    bool relaunch_ = false;
    bool screenshot_ = false;
    int touchId_ = 0;
};

}  // namespace playdock_runner
