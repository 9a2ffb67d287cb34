/* The host interface from several threads, as a host with a UI thread and a render thread
 * uses it: direct calls from another thread than the engine's are refused and change
 * nothing of the engine thread's, posted calls from any thread run at the next frame in the
 * order they were posted, the queue's bounds answer with a status, and a shutdown drops
 * what is still queued. Meant to run under ThreadSanitizer too (the tsan preset). */
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "playdock/playdock.h"

enum { kPosters = 4, kPostsPerThread = 1500, kCrossCalls = 300 };

static int failures;

static void check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

/* The console lines of the debug-log answers, written only on the engine's thread: for
 * each poster, how many of its posts arrived and whether they arrived in order. */
static int arrived[kPosters];
static int outOfOrder;
static int otherLines;

/* Notes a console line; the answer to "mirel_debug_log" with "p<poster>-<n>" names its
 * post. */
static void consoleLine(void* user, const char* line) {
    (void)user;
    const char* mark = strstr(line, "cocos_traceback_p");
    int poster = 0;
    int number = 0;
    if (mark == NULL || sscanf(mark, "cocos_traceback_p%d-%d", &poster, &number) != 2 ||
        poster < 0 || poster >= kPosters) {
        ++otherLines;
        return;
    }
    if (number != arrived[poster]) {
        ++outOfOrder;
    }
    arrived[poster] = number + 1;
}

static const char* demoConfig(void) {
    static char text[4096];
    snprintf(text, sizeof text,
             "{\"mainScript\":\"DemoIPManager\",\"path\":\"%s/DemoIP\",\"common\":\"%s/\","
             "\"width\":1334,\"height\":750}",
             PLAYDOCK_WORKSPACE_DIR, PLAYDOCK_WORKSPACE_DIR);
    return text;
}

static int totalArrived(void) {
    int total = 0;
    for (int poster = 0; poster < kPosters; ++poster) {
        total += arrived[poster];
    }
    return total;
}

/* What a thread that calls the engine directly saw. */
struct CrossResult {
    int refused;
    int otherStatus;
    int explained;
};

/* Direct calls from a thread that is not the engine's: every one must be refused. */
static void* crossThread(void* data) {
    struct CrossResult* result = data;
    for (int round = 0; round < kCrossCalls; ++round) {
        playdock_frame_info frame;
        const int statuses[] = {
            playdock_load(demoConfig()),
            playdock_clean(),
            playdock_command("frame_rate", NULL),
            playdock_command_json("{\"keyStr\":\"frame_dt\",\"dataStr\":\"\"}"),
            playdock_run_frame(1.0 / 30),
            playdock_touch(PLAYDOCK_TOUCH_BEGAN, 1, 5, 5),
            playdock_key(PLAYDOCK_KEY_SPACE, 1),
            playdock_frame(&frame),
            playdock_set_console_line(NULL, NULL),
            playdock_enter_background(),
            playdock_shutdown(),
        };
        for (size_t index = 0; index < sizeof statuses / sizeof statuses[0]; ++index) {
            if (statuses[index] == PLAYDOCK_WRONG_THREAD) {
                ++result->refused;
            } else {
                ++result->otherStatus;
            }
        }
        result->explained += strstr(playdock_last_error(), "thread") != NULL;
    }
    return NULL;
}

/* Posts debug-log commands numbered in order, with touches, keys and notices between,
 * retrying while the queue is full. */
static void* posterThread(void* data) {
    const int poster = (int)(size_t)data;
    for (int number = 0; number < kPostsPerThread; ++number) {
        char text[64];
        snprintf(text, sizeof text, "p%d-%d", poster, number);
        int status;
        while ((status = playdock_post_command("mirel_debug_log", text)) == PLAYDOCK_QUEUE_FULL) {
            sched_yield();
        }
        if (status != PLAYDOCK_OK) {
            return (void*)1;
        }
        if (number % 50 == 0) {
            playdock_post_touch(PLAYDOCK_TOUCH_BEGAN, poster + 1, 2, 2);
            playdock_post_touch(PLAYDOCK_TOUCH_ENDED, poster + 1, 2, 2);
            playdock_post_key(PLAYDOCK_KEY_SPACE, number % 100 == 0);
            playdock_post_command_json("{\"keyStr\":\"frame_rate\",\"dataStr\":\"\"}");
        }
    }
    return NULL;
}

/* Setters before the start, from two threads at once: each call runs alone or is
 * refused, never both inside together (ThreadSanitizer sees any overlap). */
static void* setterThread(void* data) {
    int* unexpected = data;
    for (int round = 0; round < kCrossCalls; ++round) {
        const int statuses[] = {
            playdock_set_writable_path(round % 2 ? "/tmp/playdock-a" : NULL),
            playdock_set_target_platform(round % 2 ? PLAYDOCK_PLATFORM_DESKTOP
                                                   : PLAYDOCK_PLATFORM_ANDROID),
            playdock_set_drawing(round % 2),
        };
        for (size_t index = 0; index < sizeof statuses / sizeof statuses[0]; ++index) {
            *unexpected +=
                statuses[index] != PLAYDOCK_OK && statuses[index] != PLAYDOCK_WRONG_THREAD;
        }
    }
    return NULL;
}

static void settersFromTwoThreadsBeforeStart(void) {
    int unexpected[2] = {0, 0};
    pthread_t threads[2];
    for (int index = 0; index < 2; ++index) {
        pthread_create(&threads[index], NULL, setterThread, &unexpected[index]);
    }
    for (int index = 0; index < 2; ++index) {
        pthread_join(threads[index], NULL);
    }
    check(unexpected[0] == 0 && unexpected[1] == 0, "setters run alone or are refused");
    check(playdock_set_target_platform(PLAYDOCK_PLATFORM_DESKTOP) == PLAYDOCK_OK &&
              playdock_set_drawing(1) == PLAYDOCK_OK,
          "after them the main thread calls in");
}

/* Before the start nothing is queued; invalid posts are refused at once. */
static void postsBeforeStart(void) {
    check(playdock_post_command("frame_rate", NULL) == PLAYDOCK_NOT_STARTED,
          "a post before the start");
    check(playdock_post_touch(9, 1, 0, 0) == PLAYDOCK_INVALID_ARGUMENT, "an unknown phase");
    check(playdock_post_key(99, 1) == PLAYDOCK_INVALID_ARGUMENT, "an unknown key");
    check(playdock_post_notice(7) == PLAYDOCK_INVALID_ARGUMENT, "an unknown notice");
    check(strstr(playdock_last_error(), "notice") != NULL, "the last error names the notice");
}

/* Another thread's direct calls are refused while the engine thread runs frames and
 * commands; the engine thread's own calls and last error stay as they are. */
static void directCallsFromAnotherThread(void) {
    struct CrossResult result = {0, 0, 0};
    pthread_t thread;
    pthread_create(&thread, NULL, crossThread, &result);
    int engineFailures = 0;
    for (int frame = 0; frame < 60; ++frame) {
        engineFailures += playdock_run_frame(1.0 / 30) != PLAYDOCK_OK;
        engineFailures += playdock_command("frame_rate", NULL) != PLAYDOCK_OK;
        engineFailures += playdock_last_error()[0] != '\0';
    }
    pthread_join(thread, NULL);
    check(result.otherStatus == 0, "every direct call from another thread is refused");
    check(result.refused == kCrossCalls * 11, "each refusal says PLAYDOCK_WRONG_THREAD");
    check(result.explained == kCrossCalls, "the other thread's last error says why");
    check(engineFailures == 0, "the engine thread's frames and commands go on untouched");
    check(playdock_run_frame(1.0 / 30) == PLAYDOCK_OK, "no call is left counted as inside");
}

/* Four threads post while the engine thread runs frames: every post arrives once, each
 * thread's in its order. */
static void hammer(void) {
    memset(arrived, 0, sizeof arrived);
    outOfOrder = 0;
    playdock_set_drawing(0);
    pthread_t threads[kPosters];
    for (int poster = 0; poster < kPosters; ++poster) {
        pthread_create(&threads[poster], NULL, posterThread, (void*)(size_t)poster);
    }
    int frameFailures = 0;
    for (int frame = 0; totalArrived() < kPosters * kPostsPerThread && frame < 100000; ++frame) {
        frameFailures += playdock_run_frame(1.0 / 60) != PLAYDOCK_OK;
    }
    for (int poster = 0; poster < kPosters; ++poster) {
        void* outcome = NULL;
        pthread_join(threads[poster], &outcome);
        check(outcome == NULL, "every post was accepted or found the queue full");
    }
    playdock_run_frame(1.0 / 60);
    playdock_set_drawing(1);
    check(frameFailures == 0, "every frame ran");
    check(totalArrived() == kPosters * kPostsPerThread, "every posted command ran");
    check(outOfOrder == 0, "each thread's posts ran in the order they were posted");
}

/* Posts run at the next frame, not before; the queue's bounds answer QUEUE_FULL and a frame
 * empties it. */
static void queueBounds(void) {
    memset(arrived, 0, sizeof arrived);
    check(playdock_post_command("mirel_debug_log", "p0-0") == PLAYDOCK_OK, "a post");
    check(arrived[0] == 0, "a post waits for the next frame");
    check(playdock_run_frame(0) == PLAYDOCK_OK && arrived[0] == 1, "the next frame runs it");

    int accepted = 0;
    while (accepted < PLAYDOCK_POST_QUEUE_CALLS + 10 &&
           playdock_post_key(PLAYDOCK_KEY_SPACE, 0) == PLAYDOCK_OK) {
        ++accepted;
    }
    check(accepted == PLAYDOCK_POST_QUEUE_CALLS, "the queue holds its number of calls");
    check(playdock_post_notice(PLAYDOCK_NOTICE_EXIT) == PLAYDOCK_QUEUE_FULL, "then it is full");
    check(strstr(playdock_last_error(), "full") != NULL, "and says so");
    check(playdock_run_frame(0) == PLAYDOCK_OK, "a frame runs the full queue");
    check(playdock_post_key(PLAYDOCK_KEY_SPACE, 0) == PLAYDOCK_OK, "there is room again");

    const size_t large = PLAYDOCK_POST_QUEUE_BYTES + 1;
    char* text = malloc(large + 1);
    memset(text, 'x', large);
    text[large] = '\0';
    check(playdock_post_command_json(text) == PLAYDOCK_QUEUE_FULL, "a text above the bound");
    free(text);
    check(playdock_run_frame(0) == PLAYDOCK_OK, "the queue goes on");
}

/* A shutdown drops the queued calls; the next start begins with an empty queue. */
static void shutdownDropsQueue(void) {
    memset(arrived, 0, sizeof arrived);
    check(playdock_post_command("mirel_debug_log", "p1-0") == PLAYDOCK_OK, "a post");
    check(playdock_shutdown() == PLAYDOCK_OK, "shutdown");
    check(playdock_post_command("mirel_debug_log", "p1-0") == PLAYDOCK_NOT_STARTED,
          "no post after a shutdown");
    playdock_set_console_line(consoleLine, NULL);
    check(playdock_start(320, 180) == PLAYDOCK_OK, "a new start");
    check(playdock_run_frame(0) == PLAYDOCK_OK && arrived[1] == 0, "the dropped post never runs");
}

/* After a shutdown another thread may become the engine's. */
static void* startAndStop(void* data) {
    int* status = data;
    status[0] = playdock_start(320, 180);
    status[1] = playdock_run_frame(0);
    status[2] = playdock_shutdown();
    return NULL;
}

static void anotherEngineThread(void) {
    check(playdock_shutdown() == PLAYDOCK_OK, "shutdown on the first engine thread");
    int statuses[3] = {-1, -1, -1};
    pthread_t thread;
    pthread_create(&thread, NULL, startAndStop, statuses);
    pthread_join(thread, NULL);
    check(statuses[0] == PLAYDOCK_OK && statuses[1] == PLAYDOCK_OK && statuses[2] == PLAYDOCK_OK,
          "a second thread starts, runs and stops the engine");
}

int main(void) {
    settersFromTwoThreadsBeforeStart();
    postsBeforeStart();
    playdock_set_console_line(consoleLine, NULL);
    check(playdock_start(1334, 750) == PLAYDOCK_OK, "start");
    check(playdock_load(demoConfig()) == PLAYDOCK_OK, "the launch of DemoIP");
    directCallsFromAnotherThread();
    hammer();
    queueBounds();
    shutdownDropsQueue();
    anotherEngineThread();
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    printf("all thread checks passed\n");
    return 0;
}
