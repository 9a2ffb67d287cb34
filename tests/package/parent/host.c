/* The parent project's host: launches the DemoIP folder given as its argument with the
 * common folder its build found (the one that holds playdock_RESOURCE_DIR), runs a second
 * of frames and checks that the scene entered the stage and that the framework found its
 * own resources. Exit status 0 when it did. */
#include <stdio.h>
#include <string.h>

#include <playdock/playdock.h>

static int entered;
static int resourcesMissing;

/* Console lines of the desktop route. */
static void consoleLine(void* user, const char* line) {
    (void)user;
    entered = entered || strstr(line, "\"cmd\":\"load_success\"") != NULL;
    resourcesMissing = resourcesMissing || strstr(line, "resources are not found") != NULL;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: parent_host <DemoIP folder>\n");
        return 2;
    }
    char config[4096];
    snprintf(config, sizeof config,
             "{\"mainScript\":\"DemoIPManager\",\"path\":\"%s\",\"common\":\"%s\","
             "\"width\":1334,\"height\":750}",
             argv[1], PLAYDOCK_COMMON_DIR);
    playdock_set_console_line(consoleLine, NULL);
    if (playdock_start(1334, 750) != PLAYDOCK_OK || playdock_load(config) != PLAYDOCK_OK) {
        fprintf(stderr, "parent_host: %s\n", playdock_last_error());
        return 1;
    }
    for (int frame = 0; frame < 30; ++frame) {
        playdock_run_frame(1.0 / 30);
    }
    playdock_shutdown();
    printf("parent_host: playdock %s, entered %d, resources missing %d\n", playdock_version(),
           entered, resourcesMissing);
    return entered && !resourcesMissing ? 0 : 1;
}
