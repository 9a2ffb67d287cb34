// The runner's window: SDL2 opened at run time, a streaming texture of the frame, and the
// mouse and keys turned into host actions.
#include "Window.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#ifdef PLAYDOCK_HAVE_SDL2
#include <SDL.h>
#endif

namespace playdock_runner {

#ifdef PLAYDOCK_HAVE_SDL2

namespace {

// The SDL2 functions the window needs, found in the library opened at run time.
struct SdlVideoApi {
    // The SDL header supplies only the types here; the addresses come from dlsym, so the program
    // starts without SDL2 installed. A function added to this table must also be bound in
    // loadSdlVideo().
    decltype(&SDL_Init) init = nullptr;
    decltype(&SDL_Quit) quit = nullptr;
    decltype(&SDL_GetError) getError = nullptr;
    decltype(&SDL_SetHint) setHint = nullptr;
    decltype(&SDL_CreateWindow) createWindow = nullptr;
    decltype(&SDL_DestroyWindow) destroyWindow = nullptr;
    decltype(&SDL_CreateRenderer) createRenderer = nullptr;
    decltype(&SDL_DestroyRenderer) destroyRenderer = nullptr;
    decltype(&SDL_CreateTexture) createTexture = nullptr;
    decltype(&SDL_DestroyTexture) destroyTexture = nullptr;
    decltype(&SDL_UpdateTexture) updateTexture = nullptr;
    decltype(&SDL_RenderClear) renderClear = nullptr;
    decltype(&SDL_RenderCopy) renderCopy = nullptr;
    decltype(&SDL_RenderPresent) renderPresent = nullptr;
    decltype(&SDL_RenderReadPixels) renderReadPixels = nullptr;
    decltype(&SDL_GetRendererOutputSize) getOutputSize = nullptr;
    decltype(&SDL_PollEvent) pollEvent = nullptr;
    decltype(&SDL_GetCurrentVideoDriver) currentVideoDriver = nullptr;
    decltype(&SDL_GL_SetAttribute) glSetAttribute = nullptr;
    decltype(&SDL_GL_CreateContext) glCreateContext = nullptr;
    decltype(&SDL_GL_DeleteContext) glDeleteContext = nullptr;
    decltype(&SDL_GL_SwapWindow) glSwapWindow = nullptr;
    decltype(&SDL_GL_GetProcAddress) glGetProcAddress = nullptr;
    decltype(&SDL_GL_GetDrawableSize) glGetDrawableSize = nullptr;
};

// glReadPixels, as SDL's GL library gives it.
using ReadPixelsFunction = void (*)(int, int, int, int, unsigned, unsigned, void*);
// GL's own values for the pixel format and component type, written out so that no GL header is
// needed.
constexpr unsigned kGlRgba = 0x1908;
constexpr unsigned kGlUnsignedByte = 0x1401;

// Points `function` at the library's symbol; false when it is missing.
template <typename Function>
bool bind(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Opens SDL2 and binds its video functions; all null when it or one of them is missing.
SdlVideoApi loadSdlVideo() {
    // The first name is the one the runtime library carries, the second usually comes with the
    // development package. The library is left open, since the bound pointers are used for the
    // rest of the process.
    void* library = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        library = dlopen("libSDL2.so", RTLD_NOW | RTLD_LOCAL);
    }
    SdlVideoApi api;
    if (library == nullptr) {
        return api;
    }
    // The chain stops at the first missing symbol, which leaves the table half filled; the return
    // below then hands out an empty one, so a caller sees either every function or none.
    const bool complete =
        bind(library, "SDL_Init", api.init) && bind(library, "SDL_Quit", api.quit) &&
        bind(library, "SDL_GetError", api.getError) && bind(library, "SDL_SetHint", api.setHint) &&
        bind(library, "SDL_CreateWindow", api.createWindow) &&
        bind(library, "SDL_DestroyWindow", api.destroyWindow) &&
        bind(library, "SDL_CreateRenderer", api.createRenderer) &&
        bind(library, "SDL_DestroyRenderer", api.destroyRenderer) &&
        bind(library, "SDL_CreateTexture", api.createTexture) &&
        bind(library, "SDL_DestroyTexture", api.destroyTexture) &&
        bind(library, "SDL_UpdateTexture", api.updateTexture) &&
        bind(library, "SDL_RenderClear", api.renderClear) &&
        bind(library, "SDL_RenderCopy", api.renderCopy) &&
        bind(library, "SDL_RenderPresent", api.renderPresent) &&
        bind(library, "SDL_RenderReadPixels", api.renderReadPixels) &&
        bind(library, "SDL_GetRendererOutputSize", api.getOutputSize) &&
        bind(library, "SDL_PollEvent", api.pollEvent) &&
        bind(library, "SDL_GetCurrentVideoDriver", api.currentVideoDriver) &&
        bind(library, "SDL_GL_SetAttribute", api.glSetAttribute) &&
        bind(library, "SDL_GL_CreateContext", api.glCreateContext) &&
        bind(library, "SDL_GL_DeleteContext", api.glDeleteContext) &&
        bind(library, "SDL_GL_SwapWindow", api.glSwapWindow) &&
        bind(library, "SDL_GL_GetProcAddress", api.glGetProcAddress) &&
        bind(library, "SDL_GL_GetDrawableSize", api.glGetDrawableSize);
    return complete ? api : SdlVideoApi{};
}

// Whether SDL runs on a display: its fallback drivers show nothing, and count only when
// SDL_VIDEODRIVER asks for them by name.
bool onDisplay(const SdlVideoApi& api) {
    const char* driver = api.currentVideoDriver();
    const std::string name = driver != nullptr ? driver : "";
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    // With the driver "dummy" this is false when SDL_VIDEODRIVER is unset and true when it is
    // "dummy"; a driver such as "x11" passes either way.
    return (name != "offscreen" && name != "dummy") || (chosen != nullptr && name == chosen);
}

// SDL2's video functions, loaded at the first call; nullptr when SDL2 is not installed.
const SdlVideoApi* sdl() {
    // The table is loaded once, and a failed load is remembered too. Testing `init` is enough
    // because the table is filled completely or not at all.
    static const SdlVideoApi api = loadSdlVideo();
    return api.init != nullptr ? &api : nullptr;
}

}  // namespace

// Owns what SDL made for one window, in one of two forms: open() fills renderer and texture,
// openGles() fills context and readPixels. The other methods tell the two apart by whether
// `context` is null.
struct Window::Handles {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    SDL_GLContext context = nullptr;
    ReadPixelsFunction readPixels = nullptr;
    // The GL frame kept by present(), rows top first.
    std::vector<unsigned char> kept;
    // The size of the picture in `kept`; both stay 0 until present() has kept a frame.
    int keptWidth = 0;
    int keptHeight = 0;
    // For open() the size of the frame, which show() checks against; for openGles() the zoomed
    // size of the window.
    int width = 0;
    int height = 0;

    ~Handles() {
        // What depends on the window goes before it, and the texture before its renderer, which
        // would otherwise free it first. Quitting SDL comes last and matches the init in
        // startVideo(); since the handles are created right after that call, a half-opened window
        // is cleaned up here as well.
        if (context != nullptr) {
            sdl()->glDeleteContext(context);
        }
        if (texture != nullptr) {
            sdl()->destroyTexture(texture);
        }
        if (renderer != nullptr) {
            sdl()->destroyRenderer(renderer);
        }
        if (window != nullptr) {
            sdl()->destroyWindow(window);
        }
        sdl()->quit();
    }
};

Window::Window(std::unique_ptr<Handles> handles, double zoom)
    : handles_(std::move(handles)), zoom_(zoom) {}

// Defined here because destroying the unique_ptr needs the complete Handles type.
Window::~Window() = default;

namespace {

// Starts SDL's video on a display; false, with the reason, when it cannot.
bool startVideo(std::string& error) {
    const SdlVideoApi* api = sdl();
    if (api == nullptr) {
        error = "SDL2 (libSDL2-2.0.so.0) is not installed";
        return false;
    }
    if (api->init(SDL_INIT_VIDEO) != 0) {
        error = std::string("no display: ") + api->getError();
        return false;
    }
    if (!onDisplay(*api)) {
        // No Handles exists yet to quit SDL, so it is done by hand.
        api->quit();
        error = "no display (set DISPLAY, or run under Xvfb)";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Window> Window::open(int width, int height, double zoom, std::string& error) {
    if (!startVideo(error)) {
        return nullptr;
    }
    const SdlVideoApi* api = sdl();
    auto handles = std::make_unique<Handles>();
    handles->width = width;
    handles->height = height;
    // SDL reads this hint when a texture is created, so it must be set before createTexture;
    // "nearest" keeps the pixels hard-edged when zoomed.
    api->setHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    const int shownWidth = static_cast<int>(std::lround(width * zoom));
    const int shownHeight = static_cast<int>(std::lround(height * zoom));
    handles->window = api->createWindow("playdock", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        shownWidth, shownHeight, 0);
    // Each step runs only if the one before succeeded, so the texture test below covers a failure
    // of any of the three.
    if (handles->window != nullptr) {
        handles->renderer = api->createRenderer(handles->window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (handles->renderer != nullptr) {
        handles->texture = api->createTexture(handles->renderer, SDL_PIXELFORMAT_RGBA32,
                                              SDL_TEXTUREACCESS_STREAMING, width, height);
    }
    if (handles->texture == nullptr) {
        // The error is read before the return destroys the handles, whose SDL calls could replace
        // it.
        error = std::string("cannot open a window: ") + api->getError();
        return nullptr;
    }
    return std::unique_ptr<Window>(new Window(std::move(handles), zoom));
}

// Here the zoom goes into the size of the drawing surface itself: 960x640 at zoom 2 gives a window
// of 1920x1280 that is drawn at that size, with no scaling of a finished frame.
std::unique_ptr<Window> Window::openGles(int width, int height, double zoom, std::string& error) {
    if (!startVideo(error)) {
        return nullptr;
    }
    const SdlVideoApi* api = sdl();
    auto handles = std::make_unique<Handles>();
    handles->width = static_cast<int>(std::lround(width * zoom));
    handles->height = static_cast<int>(std::lround(height * zoom));
    // SDL applies these attributes to windows and contexts created later, so they must come before
    // createWindow.
    api->glSetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    api->glSetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    api->glSetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    api->glSetAttribute(SDL_GL_ALPHA_SIZE, 8);
    handles->window = api->createWindow("playdock", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        handles->width, handles->height, SDL_WINDOW_OPENGL);
    if (handles->window != nullptr) {
        // Creating the context also makes it current on this thread, which the function lookup
        // below and later GL calls rely on.
        handles->context = api->glCreateContext(handles->window);
    }
    if (handles->context != nullptr) {
        handles->readPixels =
            reinterpret_cast<ReadPixelsFunction>(api->glGetProcAddress("glReadPixels"));
    }
    if (handles->readPixels == nullptr) {
        error = std::string("cannot open a GL ES 2.0 window: ") + api->getError();
        return nullptr;
    }
    // The window is already the size of the view, so mouse positions need no scaling and the
    // stored zoom is 1.
    return std::unique_ptr<Window>(new Window(std::move(handles), 1.0));
}

// Ends a GL frame; for a window from open() it does nothing, as show() presents there. `keep`
// copies the frame first, at the cost of a read back from the GL, so that readPixels() can return
// it later.
void Window::present(bool keep) {
    if (handles_->context == nullptr) {
        return;
    }
    if (keep) {
        int width = 0;
        int height = 0;
        drawableSize(width, height);
        std::vector<unsigned char> rows(static_cast<std::size_t>(width) * height * 4);
        // The read has to come before the swap, after which the contents of the back buffer are
        // undefined. Rows of 4-byte pixels meet GL's default row alignment of 4, so they arrive
        // without padding.
        handles_->readPixels(0, 0, width, height, kGlRgba, kGlUnsignedByte, rows.data());
        // GL's rows go bottom up.
        handles_->kept.resize(rows.size());
        const std::size_t stride = static_cast<std::size_t>(width) * 4;
        for (int y = 0; y < height; ++y) {
            // With a height of 480, row 0 of the kept picture is GL's row 479.
            std::copy_n(rows.data() + static_cast<std::size_t>(height - 1 - y) * stride, stride,
                        handles_->kept.data() + static_cast<std::size_t>(y) * stride);
        }
        handles_->keptWidth = width;
        handles_->keptHeight = height;
    }
    sdl()->glSwapWindow(handles_->window);
}

// Gives 0 by 0 for a window without a GL context.
void Window::drawableSize(int& width, int& height) const {
    width = 0;
    height = 0;
    if (handles_->context != nullptr) {
        sdl()->glGetDrawableSize(handles_->window, &width, &height);
    }
}

// Empties SDL's event queue, appending to `actions` in the order the events came. The result turns
// false once a quit event was seen, but the events behind it are still handled.
bool Window::takeInput(std::vector<HostAction>& actions) {
    SDL_Event event;
    bool open = true;
    while (sdl()->pollEvent(&event) != 0) {
        HostAction action;
        action.kind = HostAction::Kind::Touch;
        action.touchId = touchId_;
        if (event.type == SDL_QUIT) {
            open = false;
        } else if (event.type == SDL_MOUSEBUTTONDOWN && event.button.button == SDL_BUTTON_LEFT) {
            mouseDown_ = true;
            // Each press gets a new id; the moves and the release that follow carry the same one
            // through the default set above.
            action.touchId = ++touchId_;
            action.phase = "began";
            // Window pixels become frame pixels: at zoom 2 a press 300 pixels from the left lies
            // at 150 in the frame.
            action.x = event.button.x / zoom_;
            action.y = event.button.y / zoom_;
            actions.push_back(action);
        } else if (event.type == SDL_MOUSEMOTION && mouseDown_) {
            action.phase = "moved";
            action.x = event.motion.x / zoom_;
            action.y = event.motion.y / zoom_;
            actions.push_back(action);
        } else if (event.type == SDL_MOUSEBUTTONUP && event.button.button == SDL_BUTTON_LEFT &&
                   mouseDown_) {
            // A release counts only after a press seen here, so each "ended" has its "began".
            mouseDown_ = false;
            action.phase = "ended";
            action.x = event.button.x / zoom_;
            action.y = event.button.y / zoom_;
            actions.push_back(action);
        } else if (event.type == SDL_KEYUP && (event.key.keysym.sym == SDLK_ESCAPE ||
                                               event.key.keysym.sym == SDLK_BACKSPACE)) {
            // Holding a key down repeats the key-down event but not the release, so one press
            // gives one "back".
            action.kind = HostAction::Kind::Key;
            action.key = "back";
            actions.push_back(action);
        } else if (event.type == SDL_KEYUP && event.key.keysym.sym == SDLK_F5) {
            // F5 and F12 give no host action; they only raise a flag, which this method never
            // lowers.
            relaunch_ = true;
        } else if (event.type == SDL_KEYUP && event.key.keysym.sym == SDLK_F12) {
            screenshot_ = true;
        }
    }
    return open;
}

void Window::show(const playdock_frame_info& frame) {
    // A frame without pixels or of another size than the texture is passed over, and the window
    // keeps its last picture.
    if (frame.pixels == nullptr || frame.width != handles_->width ||
        frame.height != handles_->height) {
        return;
    }
    // The stride lets the frame's rows be longer than their visible pixels. The copy below, with
    // no rectangles given, stretches the whole texture over the whole window.
    sdl()->updateTexture(handles_->texture, nullptr, frame.pixels, frame.stride);
    sdl()->renderClear(handles_->renderer);
    sdl()->renderCopy(handles_->renderer, handles_->texture, nullptr, nullptr);
    sdl()->renderPresent(handles_->renderer);
}

// Returns RGBA rows, top first. A GL window gives the frame last kept by present(true), empty
// before the first; the other kind is read from its renderer at the size shown, so a frame of
// 800x600 at zoom 2 comes back as 1600x1200.
std::vector<unsigned char> Window::readPixels(int& width, int& height) const {
    width = 0;
    height = 0;
    if (handles_->context != nullptr) {
        width = handles_->keptWidth;
        height = handles_->keptHeight;
        return handles_->kept;
    }
    int shownWidth = 0;
    int shownHeight = 0;
    if (sdl()->getOutputSize(handles_->renderer, &shownWidth, &shownHeight) != 0) {
        return {};
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(shownWidth) * shownHeight * 4);
    if (sdl()->renderReadPixels(handles_->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(),
                                shownWidth * 4) != 0) {
        // On failure the sizes are still 0, matching the empty result; they are set only once the
        // read has succeeded.
        return {};
    }
    width = shownWidth;
    height = shownHeight;
    return pixels;
}

#else

// Empty, but needed: the unique_ptr member can only be destroyed with a complete type.
struct Window::Handles {};

Window::Window(std::unique_ptr<Handles> handles, double zoom)
    : handles_(std::move(handles)), zoom_(zoom) {}

Window::~Window() = default;

// Both ways of opening a window fail with a reason in this build, so callers handle it like a
// missing display and need no conditional code; the remaining methods exist so that those callers
// link.
std::unique_ptr<Window> Window::open(int, int, double, std::string& error) {
    error = "this build has no window (SDL2 was missing when it was built)";
    return nullptr;
}

// False reads as a closed window, so a loop that runs while the window is open would end.
bool Window::takeInput(std::vector<HostAction>&) {
    return false;
}

std::unique_ptr<Window> Window::openGles(int, int, double, std::string& error) {
    error = "this build has no window (SDL2 was missing when it was built)";
    return nullptr;
}

void Window::show(const playdock_frame_info&) {}

void Window::present(bool) {}

void Window::drawableSize(int& width, int& height) const {
    width = 0;
    height = 0;
}

// The same answer as a failed read in the SDL2 build: no pixels and a size of 0 by 0.
std::vector<unsigned char> Window::readPixels(int& width, int& height) const {
    width = 0;
    height = 0;
    return {};
}

#endif

}  // namespace playdock_runner
