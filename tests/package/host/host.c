/* The tiny host: launches the game package folder given as its argument and checks that
 * its scene entered the stage and drew its red frame. Exit status 0 when it did. */
#include <stdio.h>
#include <string.h>

#include <playdock/playdock.h>

static int entered;

/* Console lines of the desktop route; notes the scene's "load_success". */
static void consoleLine(void* user, const char* line) {
    (void)user;
    entered = entered || strstr(line, "\"cmd\":\"load_success\"") != NULL;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: tiny_host <games folder> <common folder>\n");
        return 2;
    }
    char config[4096];
    snprintf(config, sizeof config,
             "{\"mainScript\":\"TinyManager\",\"path\":\"%s/TinyGame\",\"common\":\"%s/\"}",
             argv[1], argv[2]);
    playdock_set_console_line(consoleLine, NULL);
    if (playdock_start(320, 240) != PLAYDOCK_OK || playdock_load(config) != PLAYDOCK_OK) {
        fprintf(stderr, "tiny_host: %s\n", playdock_last_error());
        return 1;
    }
    for (int frame = 0; frame < 3; ++frame) {
        playdock_run_frame(1.0 / 30);
    }
    playdock_frame_info frame;
    const int drawn = playdock_frame(&frame) == PLAYDOCK_OK && frame.width == 320 &&
                      frame.pixels[0] == 200 && frame.pixels[1] == 40 && frame.pixels[3] == 255;
    playdock_shutdown();
    printf("tiny_host: playdock %s, entered %d, drawn %d\n", playdock_version(), entered, drawn);
    return entered && drawn ? 0 : 1;
}
