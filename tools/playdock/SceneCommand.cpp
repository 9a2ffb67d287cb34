// `playdock scene`: FILE.json is one description and its folder the resource folder. The
// view's visible size is --visible, else the design resolution of the canvas the loader
// uses. A client of the C interface: the framework builds the tree (playdock_scene_preview)
// and the runner prints it or saves the drawn frame. Warnings of the build (missing files)
// and console lines go to stderr, so stdout holds the tree alone.
#include "SceneCommand.h"

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "Runner.h"
#include "Screenshot.h"
#include "playdock/playdock.h"

namespace playdock_runner {

namespace {

// The largest visible side accepted.
constexpr int kMaxSide = 16384;
// The view's size until the description sets it: the runner's default frame.
constexpr int kStartWidth = 1334;
constexpr int kStartHeight = 750;

// Prints a failure on the error stream.
void complain(const std::string& message) {
    std::fprintf(stderr, "playdock scene: %s\n", message.c_str());
}

// Writes a console line to stderr.
void toStderr(void*, const char* line) {
    std::fprintf(stderr, "%s\n", line != nullptr ? line : "");
}

// Draws the running scene and saves the frame; the exit status.
int saveScene(const std::filesystem::path& out) {
    playdock_frame_info frame;
    if (playdock_set_drawing(1) != PLAYDOCK_OK || playdock_run_frame(0) != PLAYDOCK_OK ||
        playdock_frame(&frame) != PLAYDOCK_OK ||
        !playdock::runner::saveFrameToPNG(frame, out.string())) {
        complain("cannot save " + out.string());
        return kScreenshotFailed;
    }
    return kDone;
}

// Builds the description and prints or draws it; the exit status.
int buildAndShow(const SceneOptions& options) {
    const char* tree = nullptr;
    const VisibleSize visible = options.visible.value_or(VisibleSize(0, 0));
    if (playdock_scene_preview(options.file.c_str(), visible.first, visible.second, &tree) !=
        PLAYDOCK_OK) {
        complain(playdock_last_error());
        return kLaunchFailed;
    }
    if (options.render) {
        return saveScene(*options.out);
    }
    const nlohmann::json parsed = nlohmann::json::parse(tree, nullptr, false);
    std::printf("%s\n",
                parsed.dump(2, ' ', false, nlohmann::json::error_handler_t::replace).c_str());
    return kDone;
}

}  // namespace

std::optional<VisibleSize> visibleSizeFrom(const std::string& text) {
    int width = 0;
    int height = 0;
    char end = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &end) != 2 || width < 1 ||
        height < 1 || width > kMaxSide || height > kMaxSide) {
        return std::nullopt;
    }
    return VisibleSize(width, height);
}

int runSceneCommand(const SceneOptions& options) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(options.file, error)) {
        complain("cannot read " + options.file.string());
        return kConfigurationMissing;
    }
    playdock_set_console_line(toStderr, nullptr);
    playdock_set_target_platform(PLAYDOCK_PLATFORM_DESKTOP);
    if (playdock_start(kStartWidth, kStartHeight) != PLAYDOCK_OK) {
        complain(std::string("the engine did not start: ") + playdock_last_error());
        return kLaunchFailed;
    }
    const int status = buildAndShow(options);
    std::fflush(stdout);
    playdock_shutdown();
    return status;
}

}  // namespace playdock_runner
