/* The drawn frame as a host reads it equals the runner's screenshot of the same frame:
 * DemoIP launched from the workspace (the working folder) as the runner launches it, the
 * same number of frames, then playdock_frame() compared byte for byte with the PNG file
 * that `playdock run --seconds S --screenshot FILE` wrote.
 * Usage: frame_test <screenshot.png> <seconds> */
#include <png.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host_support.h"
#include "playdock/playdock.h"

/* Runs the launch and the frames; the status of the first failing call. */
static int runGame(double seconds) {
    static const char* const searchPaths[] = {"src/", "res/"};
    const char* config = readText("DemoIP/config.json");
    if (config == NULL) {
        fprintf(stderr, "frame_test: no DemoIP/config.json in the working folder\n");
        return PLAYDOCK_ERROR;
    }
    playdock_set_console_line(dropLine, NULL);
    playdock_set_search_paths(searchPaths, 2);
    int status = playdock_start(1334, 750);
    if (status == PLAYDOCK_OK) {
        status = playdock_load(config);
    }
    const long frames = (long)(seconds * 30 + 0.5);
    for (long frame = 0; frame < frames && status == PLAYDOCK_OK; ++frame) {
        status = playdock_run_frame(1.0 / 30);
    }
    return status;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: frame_test <screenshot.png> <seconds>\n");
        return 2;
    }
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, argv[1])) {
        fprintf(stderr, "frame_test: cannot read %s: %s\n", argv[1], image.message);
        return 1;
    }
    image.format = PNG_FORMAT_RGBA;
    unsigned char* screenshot = malloc(PNG_IMAGE_SIZE(image));
    if (screenshot == NULL || !png_image_finish_read(&image, NULL, screenshot, 0, NULL)) {
        fprintf(stderr, "frame_test: cannot decode %s\n", argv[1]);
        return 1;
    }
    if (runGame(atof(argv[2])) != PLAYDOCK_OK) {
        fprintf(stderr, "frame_test: the launch failed: %s\n", playdock_last_error());
        return 1;
    }
    playdock_frame_info frame;
    int same = playdock_frame(&frame) == PLAYDOCK_OK && frame.width == (int)image.width &&
               frame.height == (int)image.height;
    for (int row = 0; same && row < frame.height; ++row) {
        same = memcmp(frame.pixels + (size_t)row * (size_t)frame.stride,
                      screenshot + (size_t)row * image.width * 4, (size_t)frame.width * 4) == 0;
    }
    printf("frame_test: frame %dx%d, screenshot %ux%u: %s\n", frame.width, frame.height,
           image.width, image.height, same ? "equal" : "different");
    free(screenshot);
    playdock_shutdown();
    return same ? 0 : 1;
}
