/* The linked host: announces its linked game package, launches it from a folder that
 * holds no plugin (the argument, created empty) and checks that the game's green frame
 * was drawn. With the iOS glue it runs on the iPhone route, as an iOS app does. Exit
 * status 0 when the frame shows the game. */
#include <stdio.h>

#include <playdock/playdock.h>
#ifdef PLAYDOCK_WITH_IOS_GLUE
#include <playdock/playdock_ios.h>
#endif

void playdock_link_linked_game(void);

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: linked_host <empty games folder>\n");
        return 2;
    }
    playdock_link_linked_game();
#ifdef PLAYDOCK_WITH_IOS_GLUE
    playdock_set_target_platform(PLAYDOCK_PLATFORM_IPHONE);
    playdock_ios_install();
#endif
    char config[4096];
    snprintf(config, sizeof config,
             "{\"mainScript\":\"LinkedManager\",\"path\":\"%s/LinkedGame\",\"common\":\"%s\"}",
             argv[1], PLAYDOCK_COMMON_DIR);
    if (playdock_start(320, 240) != PLAYDOCK_OK || playdock_load(config) != PLAYDOCK_OK) {
        fprintf(stderr, "linked_host: %s\n", playdock_last_error());
        return 1;
    }
    for (int frame = 0; frame < 3; ++frame) {
        playdock_run_frame(1.0 / 30);
    }
    playdock_frame_info frame;
    const int drawn = playdock_frame(&frame) == PLAYDOCK_OK && frame.pixels[0] == 40 &&
                      frame.pixels[1] == 200 && frame.pixels[3] == 255;
    playdock_shutdown();
    printf("linked_host: drawn %d\n", drawn);
    return drawn ? 0 : 1;
}
