/* The tiny host: launches the game package folder given as its argument and checks that
 * its scene entered the stage and drew its red frame, and that a framework error and a
 * standard exception thrown in the game package reach the crash report with a stack whose
 * first frame is in the game package. Exit status 0 when all of it holds. */
#include <stdio.h>
#include <string.h>

#include <playdock/playdock.h>

static int entered;
/* The first frame of the latest crash report's stack, as JSON-escaped text. */
static char reportedFrame[1024];

/* The Objective-C class calls of the desktop route; keeps the first stack frame of a
 * CocosReporter report. */
static int objcCall(void* user, const char* className, const char* method, const char* json,
                    playdock_host_result* result) {
    (void)user;
    (void)result;
    static const char kStackStart[] = "stack traceback:\\n\\t";
    const char* frame = json != NULL ? strstr(json, kStackStart) : NULL;
    if (strcmp(className, "CocosReporter") != 0 || strcmp(method, "reportException") != 0 ||
        frame == NULL) {
        return 1;
    }
    frame += strlen(kStackStart);
    const char* end = strstr(frame, "\\n");
    size_t length = end != NULL ? (size_t)(end - frame) : strlen(frame);
    if (length >= sizeof reportedFrame) {
        length = sizeof reportedFrame - 1;
    }
    memcpy(reportedFrame, frame, length);
    reportedFrame[length] = '\0';
    return 1;
}

/* Sends a command whose handler in the game throws; 1 when the report's first frame lies
 * in the game package. */
static int reportStartsInGame(const char* command) {
    reportedFrame[0] = '\0';
    const int failed = playdock_command(command, NULL) == PLAYDOCK_ERROR;
    const int inGame = strstr(reportedFrame, "libTinyGame.so") != NULL;
    printf("tiny_host: %s: first frame %s\n", command, reportedFrame);
    return failed && inGame;
}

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
    playdock_set_objc_class_call(objcCall, NULL);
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
    const int frameworkError = reportStartsInGame("tiny_framework_error");
    const int standardError = reportStartsInGame("tiny_standard_error");
    playdock_shutdown();
    printf("tiny_host: playdock %s, entered %d, drawn %d, reports from the game %d %d\n",
           playdock_version(), entered, drawn, frameworkError, standardError);
    return entered && drawn && frameworkError && standardError ? 0 : 1;
}
