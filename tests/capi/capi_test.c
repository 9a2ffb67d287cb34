/* The host interface driven from plain C, the way the Android and the iOS glue drive it:
 * callbacks installed, the engine started, DemoIP launched from its plugin, commands and
 * life-cycle notices sent, frames pumped, and malformed or missing input that must come
 * back as status codes. Every host call is written into one journal, one line per call,
 * which the checks search in order. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "playdock/playdock.h"

/* Runs its scenarios against one engine in one process, so each leaves state for the next:
   beforeStart installs the callbacks, androidHost starts the engine, and shutdownAndRestart
   finally stops it. The callbacks write through note into the journal, a zero-terminated text of
   at most 4 MiB. A scenario typically clears it with forget, calls the library, then searches it
   with inOrder or contains. Failed checks are printed and counted without stopping the run, and
   main turns the count into the exit code. When reentrantHost arms it, the Java callback also
   calls back into the library. */
static char journal[1 << 22];
static size_t journalLength;
static int failures;

/* Appends one line to the journal (cut when it is full). */
static void note(const char* first, const char* second, const char* third) {
    /* snprintf returns the length the whole line would need, even when it had to cut it. The size
       left is at least 1, because journalLength stays below the size of the journal. */
    const int written = snprintf(journal + journalLength, sizeof journal - journalLength,
                                 "%s|%s|%s\n", first, second ? second : "", third ? third : "");
    /* The length advances only when the line and its terminator fit. A cut line stays readable at
       the end of the journal, but the next note writes over it from the same place. */
    if (written > 0 && journalLength + (size_t)written < sizeof journal) {
        journalLength += (size_t)written;
    }
}

/* Empties the journal so that later searches see only what follows. The terminator matters as much
   as the length: inOrder and contains read from the first byte and know nothing of journalLength. */
static void forget(void) {
    journalLength = 0;
    journal[0] = '\0';
}

/* Records a failure and returns, so one run reports every failed check it reaches. Later steps of
   a scenario therefore still run after an earlier one has failed. */
static void check(int condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

/* Whether the texts occur in the journal in this order (a NULL ends the list). */
static const char* demoConfig(void);

static int inOrder(const char* const* texts) {
    /* The search position moves past each match, so a text must begin after the end of the one
       before it, and a text listed twice must occur twice. */
    const char* from = journal;
    for (; *texts != NULL; ++texts) {
        from = strstr(from, *texts);
        if (from == NULL) {
            fprintf(stderr, "  not found in order: %s\n", *texts);
            return 0;
        }
        from += strlen(*texts);
    }
    return 1;
}

/* Looks at the journal since the last forget, wherever the text stands. The result is exactly 0 or
   1, which launchOutcomes relies on when it compares it with another condition. */
static int contains(const char* text) {
    return strstr(journal, text) != NULL;
}

/* While set, the Java host answers "memory_info" at once from inside its callback, as a
 * JNI host may, and tries the calls that are refused there; their statuses go here. */
static int invalidTexts;

/* Whether a text is well-formed UTF-8. */
static int validUtf8(const char* text) {
    const unsigned char* byte = (const unsigned char*)text;
    while (*byte != 0) {
        /* The lead byte gives the length of the sequence. 0x80 to 0xBF are continuation bytes,
           0xC0 and 0xC1 could only begin overlong forms, and 0xF5 up would pass U+10FFFF, so these
           get 0 and fail. */
        int length = *byte < 0x80                     ? 1
                     : *byte >= 0xC2 && *byte <= 0xDF ? 2
                     : *byte >= 0xE0 && *byte <= 0xEF ? 3
                     : *byte >= 0xF0 && *byte <= 0xF4 ? 4
                                                      : 0;
        if (length == 0) {
            return 0;
        }
        /* Four lead bytes narrow the range of the second byte: 0xE0 and 0xF0 to shut out overlong
           forms, 0xED surrogates, 0xF4 code points above U+10FFFF. For ED A0 80 the upper bound is
           0x9F, so A0 fails. */
        unsigned char low = *byte == 0xE0 ? 0xA0 : *byte == 0xF0 ? 0x90 : 0x80;
        unsigned char high = *byte == 0xED ? 0x9F : *byte == 0xF4 ? 0x8F : 0xBF;
        for (int next = 1; next < length; ++next) {
            /* A text that ends inside a sequence fails here as well: its terminator 0 is below
               0x80, so the loop returns before it reads past the end. */
            if (byte[next] < (next == 1 ? low : 0x80) || byte[next] > (next == 1 ? high : 0xBF)) {
                return 0;
            }
        }
        byte += length;
    }
    return 1;
}

/* Counts a text handed to the host that is not valid UTF-8. */
static void checkUtf8(const char* text) {
    /* NULL is let through uncounted, since validUtf8 reads its argument at once. */
    if (text != NULL && !validUtf8(text)) {
        ++invalidTexts;
    }
}

/* Set by reentrantHost just before a launch; javaCall clears it at the first "memory_info"
   request, so the nested calls are made once. */
static int answerInsideCallback;
/* The status of the command sent from inside the callback; it stays -1 until javaCall has made
   that call. */
static int nestedAnswer = -1;
/* How many calls were refused inside the callback, as tryRefusedCalls leaves it; reentrantHost
   expects 9. */
static int nestedRefusals;

/* The calls a callback may not make, each expected to be refused and to do nothing. */
static void tryRefusedCalls(void) {
    playdock_frame_info frame;
    /* C does not fix the order in which these initializers run. The count does not depend on it,
       because each call must be refused whatever came before it. */
    const int refused[] = {playdock_load(demoConfig()),
                           playdock_clean(),
                           playdock_reload(),
                           playdock_run_frame(0.1),
                           playdock_touch(PLAYDOCK_TOUCH_BEGAN, 1, 5, 5),
                           playdock_key(PLAYDOCK_KEY_BACK, 1),
                           playdock_resize(10, 10),
                           playdock_start(10, 10),
                           playdock_shutdown()};
    nestedRefusals = 0;
    for (size_t index = 0; index < sizeof refused / sizeof refused[0]; ++index) {
        nestedRefusals += refused[index] == PLAYDOCK_REENTRANT_CALL;
    }
    /* Reading the frame is the one call here that must not be refused, so a refusal takes one off
       the count: nine refusals and a readable frame give 9, a refused frame gives 8. */
    nestedRefusals -= playdock_frame(&frame) == PLAYDOCK_REENTRANT_CALL;
}

static int javaCall(void* user, const char* className, const char* method, const char* signature,
                    const char* const* args, size_t count, playdock_host_result* result) {
    (void)user;
    checkUtf8(className);
    checkUtf8(method);
    for (size_t index = 0; index < count; ++index) {
        checkUtf8(args[index]);
    }
    /* The line is method, first argument, second argument, which gives texts such as
       "receiveLuaMessage|memory_info|". The class name is left out, unlike in objcCall. */
    note(method, count > 0 ? args[0] : NULL, count > 1 ? args[1] : NULL);
    if (answerInsideCallback && count > 0 && strcmp(args[0], "memory_info") == 0) {
        /* Cleared before the nested command, because that command may itself lead back into this
           callback; a second "memory_info" then finds the flag off and does not nest again. */
        answerInsideCallback = 0;
        nestedAnswer = playdock_command_json(
            "{\"keyStr\":\"memory_info_callback\",\"dataStr\":{\"totalMem\":2048}}");
        /* Called after the nested answer has been given, with the outer playdock_load still
           running. */
        tryRefusedCalls();
    }
    /* A result is set only for the signature that takes two strings and returns one; calls with
       another signature get no text. */
    if (strcmp(signature, "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;") == 0) {
        playdock_host_result_set_text(result, "7");
    }
    return 1;
}

static int objcCall(void* user, const char* className, const char* method, const char* dictionary,
                    playdock_host_result* result) {
    (void)user;
    checkUtf8(className);
    checkUtf8(method);
    checkUtf8(dictionary);
    /* Here the line begins with the class name, so iosHost can tell "CocosView|executeCommand|"
       from "CocosInterface|clog|". */
    note(className, method, dictionary);
    /* The two command methods are answered in different ways, one with JSON and one with plain
       text, so both result setters are exercised. Other methods, such as "clog", get no result. */
    if (strcmp(method, "executeReturnableCommand") == 0) {
        playdock_host_result_set_json(result, "{\"id\": 3}");
    } else if (strcmp(method, "executeCommand") == 0) {
        playdock_host_result_set_text(result, "done");
    }
    return 1;
}

static void consoleLine(void* user, const char* line) {
    (void)user;
    checkUtf8(line);
    /* The fixed first field marks console output; shutdownAndRestart searches for "console|" to
       tell it from commands that arrive through a bridge. */
    note("console", line, NULL);
}

/* The launch configuration of DemoIP, with absolute folders. */
static const char* demoConfig(void) {
    /* One buffer serves every call. tryRefusedCalls fills it again while the outer playdock_load
       was given the same pointer, so the text must come out identical each time. */
    static char text[4096];
    /* The folder goes into the JSON without escaping, so it must hold no quote or backslash. It
       must also be a string literal, because androidHost joins it to another literal. */
    snprintf(text, sizeof text,
             "{\"mainScript\":\"DemoIPManager\",\"path\":\"%s/DemoIP\",\"common\":\"%s/\","
             "\"width\":1334,\"height\":750,\"cocosid\":\"demo-ip\",\"app_version\":\"2.6.0\","
             "\"log_params\":{\"cocosid\":\"demo-ip\"}}",
             PLAYDOCK_WORKSPACE_DIR, PLAYDOCK_WORKSPACE_DIR);
    return text;
}

/* Runs the given time in steps of 1/30 second. The 0.5 rounds to the nearest whole frame, so a
   product just under a whole number loses none: 0.1 gives 3 frames, 0.2 gives 6 and 2.1 gives 63.
   The frame numbers expected in frames and shutdownAndRestart rest on these counts. */
static void pump(double seconds) {
    for (int frame = 0; frame < (int)(seconds * 30 + 0.5); ++frame) {
        check(playdock_run_frame(1.0 / 30) == PLAYDOCK_OK, "a frame runs");
    }
}

/* Before the engine starts, entries say so; setters already work. */
static void beforeStart(void) {
    check(playdock_load(demoConfig()) == PLAYDOCK_NOT_STARTED, "load before start");
    check(strlen(playdock_last_error()) > 0, "load before start says why");
    check(playdock_run_frame(0.1) == PLAYDOCK_NOT_STARTED, "frames before start");
    /* The refused start must leave the engine stopped, as androidHost makes the first real one. */
    check(playdock_start(0, 750) == PLAYDOCK_INVALID_ARGUMENT, "an empty frame is refused");
    check(playdock_set_target_platform(99) == PLAYDOCK_INVALID_ARGUMENT,
          "an unknown platform is refused");
    /* These three callbacks stay installed through androidHost and most of iosHost, which removes
       them at its end. */
    check(playdock_set_java_static_call(javaCall, NULL) == PLAYDOCK_OK, "java callback");
    check(playdock_set_objc_class_call(objcCall, NULL) == PLAYDOCK_OK, "objc callback");
    check(playdock_set_console_line(consoleLine, NULL) == PLAYDOCK_OK, "console callback");
    check(playdock_set_writable_path(NULL) == PLAYDOCK_OK, "default writable path");
}

/* An Android host: commands through the Java bridge, errors of a launch reported by the
 * crash handler while load returns normally. */
static void androidHost(void) {
    check(playdock_set_target_platform(PLAYDOCK_PLATFORM_ANDROID) == PLAYDOCK_OK, "android");
    check(playdock_start(1334, 750) == PLAYDOCK_OK, "start");
    check(playdock_start(1334, 750) == PLAYDOCK_OK, "a second start does nothing");
    /* Drops whatever the start wrote, so the order below is that of the launch alone. */
    forget();

    check(playdock_load(demoConfig()) == PLAYDOCK_OK, "android load");
    /* The quotes around "monitor_cocos_lua_load" are part of the search: without them it would
       also match the beginning of a longer name such as "monitor_cocos_lua_load_start". */
    const char* const launch[] = {
        "receiveLuaMessage|set_multiple_touch_enabled|{\"enabled\":false}",
        "monitor_cocos_lua_load_start",
        "\"monitor_cocos_lua_load\"",
        "receiveLuaMessage|clog|rootPath    " PLAYDOCK_WORKSPACE_DIR,
        "receiveLuaMessage|clog|gamePath    DemoIP",
        "receiveLuaMessage|memory_info|",
        "load_success||",
        "monitor_cocos_load_end",
        NULL};
    check(inOrder(launch), "android launch order");

    /* The launch has already written one memory request, so the journal must be emptied for the
       check to prove a second one. The 63 frames pumped carry the clock just past 2 seconds. */
    forget();
    pump(2.1);
    check(contains("receiveLuaMessage|memory_info|"), "memory request 2 s after the entry");

    forget();
    check(playdock_command_json("{\"keyStr\":\"frame_rate\",\"dataStr\":\"\"}") == PLAYDOCK_OK,
          "NCLMessage");
    check(contains("receiveLuaMessage|frame_rate|30"), "frame rate answered");
    check(playdock_enter_background() == PLAYDOCK_OK, "background");
    check(playdock_enter_foreground() == PLAYDOCK_OK, "foreground");
    check(playdock_exit() == PLAYDOCK_OK, "exit notice");
    check(contains("NCLExitCocos----"), "exit notice printed");

    forget();
    /* On this route the failure shows twice, as the returned status and as a report in the
       journal. iosHost makes the same kind of check and expects the status alone. */
    check(playdock_load("{not json") == PLAYDOCK_MALFORMED_CONFIGURATION,
          "a malformed launch says so on android");
    check(contains("AIvideoPage_CocosTraceback_Message"), "the crash handler reported it");
    check(strstr(playdock_last_error(), "not JSON") != NULL, "the error says why");

    /* From here on come missing keys, missing text, JSON of the wrong kind and frame times that
       make no sense. These are accepted with PLAYDOCK_OK, whereas an unknown touch phase is an
       invalid argument. */
    check(playdock_command(NULL, NULL) == PLAYDOCK_OK, "a command without key");
    check(playdock_command_json(NULL) == PLAYDOCK_OK, "NCLMessage without text");
    check(playdock_command_json("[1,2,3]") == PLAYDOCK_OK, "NCLMessage with a list");
    check(playdock_run_frame(NAN) == PLAYDOCK_OK, "a frame of no time");
    check(playdock_run_frame(-1) == PLAYDOCK_OK, "a negative frame");
    check(playdock_run_frame(1e300) == PLAYDOCK_OK, "a huge frame");
    check(playdock_touch(PLAYDOCK_TOUCH_BEGAN, 1, 10, 10) == PLAYDOCK_OK, "a touch");
    check(playdock_touch(PLAYDOCK_TOUCH_ENDED, 1, 10, 10) == PLAYDOCK_OK, "a touch ends");
    check(playdock_touch(9, 1, 0, 0) == PLAYDOCK_INVALID_ARGUMENT, "an unknown touch phase");
    check(playdock_reload() == PLAYDOCK_OK, "reload");

    forget();
    check(playdock_command("mirel_debug_log", "x") == PLAYDOCK_OK, "a debug line");
    check(contains("receiveLuaMessage|cocos_log_info|cocos_traceback_x"),
          "a handler key reaches the message center");
    const char* paused = NULL;
    check(playdock_send_message("isPaused", NULL, &paused) == PLAYDOCK_OK, "send a message");
    /* The value is compared before the next message is sent, which receives its own value through
       the same pointer. */
    check(paused != NULL && strcmp(paused, "false") == 0, "the handler's value comes back");
    /* The pointer still holds the value of the message before, so finding NULL proves that the
       call overwrites it when no handler answers. */
    check(playdock_send_message("free_key", "t", &paused) == PLAYDOCK_OK && paused == NULL,
          "a key without handler gives no value");
    check(playdock_send_message(NULL, NULL, NULL) == PLAYDOCK_OK, "a message without key");

    /* Counting starts afresh, so the check below covers the broken texts of the next three calls:
       stray bytes FF and FE with the overlong C0 80, then the surrogate ED A0 80, then a sequence
       cut short after E4 BD. */
    invalidTexts = 0;
    check(playdock_command("bad\xff\xfekey", "{\"a\":\"\xc0\x80\"}") == PLAYDOCK_OK,
          "a command with invalid UTF-8");
    check(playdock_command_json("{\"keyStr\":\"\xed\xa0\x80\"}") == PLAYDOCK_OK,
          "NCLMessage with invalid UTF-8");
    check(playdock_load("{\"mainScript\":\"M\xff\",\"path\":\"x/\xe4\xbd\"}") != PLAYDOCK_OK,
          "a launch with invalid UTF-8 fails");
    check(validUtf8(playdock_last_error()), "the last error is UTF-8");
    check(invalidTexts == 0, "every text handed to the host is UTF-8");

    forget();
    check(playdock_load(demoConfig()) == PLAYDOCK_OK, "android relaunch");
    /* The first launch had "load_success" in the journal before any frame was pumped; this
       relaunch is given three frames before the text is looked for. */
    pump(0.1);
    check(contains("load_success||"), "the relaunched scene entered at the next frame");
    check(playdock_clean() == PLAYDOCK_OK, "clean");
    check(contains("monitor_cocos_clean_last_scene"), "clean reached the game manager");
}

/* An iOS host: commands through class methods, errors of a launch returned. */
static void iosHost(void) {
    /* The platform changes while the engine started by androidHost is still running; there is no
       shutdown in between. */
    check(playdock_set_target_platform(PLAYDOCK_PLATFORM_IPHONE) == PLAYDOCK_OK, "iphone");
    forget();

    check(playdock_load(demoConfig()) == PLAYDOCK_OK, "ios load");
    /* These texts stop in the middle of the JSON, so the fields that follow may differ from run to
       run. */
    const char* const launch[] = {"CocosInterface|clog|{\"log\":\"configJson:  ",
                                  "CocosView|executeCommand|{\"cmd\":\"memory_info\"",
                                  "monitor_cocos_load_end", NULL};
    check(inOrder(launch), "ios launch order");
    pump(0.1);
    check(contains("CocosView|executeCommand|{\"cmd\":\"load_success\""),
          "the scene entered at the next frame");
    /* The answer is the "done" that objcCall sets for "executeCommand". */
    check(contains("lua -> native success: load_success"), "the host's answer was taken");

    forget();
    check(playdock_command("frame_dt", "") == PLAYDOCK_OK, "handleCommand");
    check(contains("CocosView|executeCommand|{\"cmd\":\"frame_dt\""), "frame time answered");
    pump(1);

    forget();
    check(playdock_load("[1, 2]") == PLAYDOCK_MALFORMED_CONFIGURATION,
          "a malformed launch is returned on ios");
    check(!contains("AIvideoPage_CocosTraceback_Message"), "and not reported as a crash");
    check(playdock_command("frame_rate", NULL) == PLAYDOCK_OK, "commands go on");
    /* The failed launch above left an error text behind, so an empty one here shows that the
       successful command cleared it. */
    check(strlen(playdock_last_error()) == 0, "a good call clears the error");

    check(playdock_load(demoConfig()) == PLAYDOCK_OK, "ios relaunch after errors");
    pump(1);
    /* launchOutcomes puts the Java and Objective-C callbacks back, but the console callback stays
       away until shutdownAndRestart, so console lines are missing from the journal in between. */
    check(playdock_set_java_static_call(NULL, NULL) == PLAYDOCK_OK, "callbacks removed");
    check(playdock_set_objc_class_call(NULL, NULL) == PLAYDOCK_OK, "callbacks removed");
    check(playdock_set_console_line(NULL, NULL) == PLAYDOCK_OK, "console back to stdout");
    check(playdock_command("frame_rate", NULL) == PLAYDOCK_OK, "commands without a host");
}

/* A launch configuration text with the workspace folder filled in for "%s". */
static const char* withWorkspace(const char* pattern) {
    /* The text lasts until the next call, which overwrites it; launchOutcomes is done with one
       case before it asks for the next. */
    static char text[4096];
    /* The pattern is itself the format, so it may hold at most two "%s" and no other percent sign.
       With fewer, as in "[1, 2]", the arguments left over are ignored. */
    snprintf(text, sizeof text, pattern, PLAYDOCK_WORKSPACE_DIR, PLAYDOCK_WORKSPACE_DIR);
    return text;
}

/* Every way a launch can end, on each platform route: the status, and a text the error
 * message holds. Android has reported each failure to the crash handler as well. */
static void launchOutcomes(void) {
    /* The missing module is named from the last folder of "path" and from "mainScript":
       ".../DemoIP" with "Nope" gives 'DemoIP.src.Nope'. The successful launch stands last, so each
       route ends with a running game. */
    static const struct {
        const char* config;
        int status;
        const char* message;
    } cases[] = {
        {"{\"mainScript\":", PLAYDOCK_MALFORMED_CONFIGURATION, "not JSON"},
        {"[1, 2]", PLAYDOCK_MALFORMED_CONFIGURATION, "not a JSON object"},
        {NULL, PLAYDOCK_MALFORMED_CONFIGURATION, "not JSON"},
        {"{\"path\":\"%s/DemoIP\",\"common\":\"%s/\"}", PLAYDOCK_MALFORMED_CONFIGURATION,
         "names no mainScript"},
        {"{\"mainScript\":\"Nope\",\"path\":\"%s/Nope\",\"common\":\"%s/\"}",
         PLAYDOCK_GAME_MODULE_MISSING, "'Nope.src.Nope' not found"},
        {"{\"mainScript\":\"Nope\",\"path\":\"%s/DemoIP\",\"common\":\"%s/\"}",
         PLAYDOCK_GAME_MODULE_MISSING, "'DemoIP.src.Nope' not found"},
        {"{\"mainScript\":\"MainScene\",\"path\":\"%s/DemoIP\",\"common\":\"%s/\"}",
         PLAYDOCK_GAME_MODULE_FAILED, "holds no game manager class"},
        {"{\"mainScript\":\"DemoIPManager\",\"path\":\"%s/DemoIP\",\"common\":\"%s/\"}",
         PLAYDOCK_OK, ""},
    };
    static const int platforms[] = {PLAYDOCK_PLATFORM_ANDROID, PLAYDOCK_PLATFORM_IPAD};
    check(playdock_set_java_static_call(javaCall, NULL) == PLAYDOCK_OK, "java callback again");
    check(playdock_set_objc_class_call(objcCall, NULL) == PLAYDOCK_OK, "objc callback again");
    /* Route 0 is Android, and the crash report condition below depends on that position in the
       platform list. Two routes with eight cases make sixteen launches. */
    for (size_t route = 0; route < 2; ++route) {
        check(playdock_set_target_platform(platforms[route]) == PLAYDOCK_OK, "platform");
        for (size_t index = 0; index < sizeof cases / sizeof cases[0]; ++index) {
            /* Without this, a crash report from an earlier case would be counted for the present
               one. */
            forget();
            /* The case without a text goes to the library as NULL, not through withWorkspace,
               which needs a format. */
            const char* config = cases[index].config ? withWorkspace(cases[index].config) : NULL;
            const int status = playdock_load(config);
            const int crashReported = contains("AIvideoPage_CocosTraceback_Message");
            if (status != cases[index].status ||
                strstr(playdock_last_error(), cases[index].message) == NULL ||
                crashReported != (route == 0 && status != PLAYDOCK_OK)) {
                fprintf(stderr, "launch %s on platform %d: status %d (%s), error '%s'\n",
                        config ? config : "NULL", platforms[route], status,
                        playdock_status_text(status), playdock_last_error());
                check(0, "a launch ends with its status");
            }
        }
    }
    pump(0.5);
}

/* Answers given from inside a callback run at once; the calls that would pull the scene
 * away from under the callback are refused there and do nothing. */
static void reentrantHost(void) {
    check(playdock_set_target_platform(PLAYDOCK_PLATFORM_ANDROID) == PLAYDOCK_OK, "android");
    forget();
    /* Must be set before the load, because the "memory_info" request comes during the launch
       itself. */
    answerInsideCallback = 1;
    check(playdock_load(demoConfig()) == PLAYDOCK_OK, "a launch answered from the callback");
    check(nestedAnswer == PLAYDOCK_OK, "the answer inside the callback was taken");
    check(nestedRefusals == 9, "the calls that tear down or advance were refused");
    /* The trace of the answer has to stand between the request and the end of the load, which
       shows that the nested command ran at once and was not put off to a later frame. */
    const char* const order[] = {"receiveLuaMessage|memory_info|", "monitor_memory_info",
                                 "monitor_cocos_load_end", NULL};
    check(inOrder(order), "the answer was handled inside the request");
    /* The nine refusals happened inside this load, yet none of their errors may remain once it has
       succeeded. */
    check(strlen(playdock_last_error()) == 0, "the outer call keeps its own last error");
    pump(0.2);
    check(contains("load_success||"), "the launch went on after the refused calls");
}

/* Sums the bytes of a frame, so two frames can be compared. */
static unsigned long frameSum(const playdock_frame_info* frame) {
    unsigned long sum = 0;
    for (int row = 0; row < frame->height; ++row) {
        /* Rows are found by the stride and read for width times 4 bytes, so padding at the end of
           a row would not count. */
        const unsigned char* pixel = frame->pixels + (size_t)row * (size_t)frame->stride;
        for (int byte = 0; byte < frame->width * 4; ++byte) {
            /* Multiplying by 31 makes the order count, not just the values: bytes 1, 2 give 33 and
               bytes 2, 1 give 63. Overflow simply wraps, as the type is unsigned. */
            sum = sum * 31 + pixel[byte];
        }
    }
    return sum;
}

/* The drawn frame: none before a frame is drawn, the last one kept while drawing is off,
 * and the new size after a resize. */
static void frames(void) {
    playdock_frame_info frame;
    check(playdock_frame(NULL) == PLAYDOCK_INVALID_ARGUMENT, "a frame needs somewhere to go");
    /* The size is the one the engine already has; even so the old frame must be gone until the
       next one is drawn. */
    check(playdock_resize(1334, 750) == PLAYDOCK_OK, "resize");
    check(playdock_frame(&frame) == PLAYDOCK_NO_FRAME && frame.pixels == NULL,
          "no frame after a resize");
    check(playdock_run_frame(1.0 / 30) == PLAYDOCK_OK, "a frame");
    check(playdock_frame(&frame) == PLAYDOCK_OK, "the frame is there");
    check(frame.width == 1334 && frame.height == 750 && frame.stride == 1334 * 4,
          "the frame has the visible size");
    /* Number and checksum are copied out, because later calls fill the same structure again. */
    const uint64_t drawn = frame.frame_number;
    const unsigned long picture = frameSum(&frame);
    int opaque = 0;
    /* Counts pixels whose fourth byte is 255. Indexing straight through the picture is right only
       because the stride was just checked to be width times 4. More than 500,250 of the 1,000,500
       pixels must qualify. */
    for (int pixel = 0; pixel < frame.width * frame.height; ++pixel) {
        opaque += frame.pixels[pixel * 4 + 3] == 255;
    }
    check(opaque > frame.width * frame.height / 2, "the game drew its scene");

    check(playdock_set_drawing(0) == PLAYDOCK_OK, "drawing off");
    pump(0.1);
    check(playdock_frame(&frame) == PLAYDOCK_OK && frame.frame_number == drawn &&
              frameSum(&frame) == picture,
          "the last drawn frame stays while drawing is off");
    check(playdock_set_drawing(1) == PLAYDOCK_OK, "drawing on");
    check(playdock_run_frame(1.0 / 30) == PLAYDOCK_OK, "a frame");
    /* Frame numbers count frames run, not frames drawn: the three pumped with drawing off and the
       one just run make 4. */
    check(playdock_frame(&frame) == PLAYDOCK_OK && frame.frame_number == drawn + 4,
          "frames are drawn again");

    check(playdock_set_render_threads(0) == PLAYDOCK_INVALID_ARGUMENT &&
              playdock_set_render_threads(17) == PLAYDOCK_INVALID_ARGUMENT,
          "render threads outside 1 to 16 are refused");
    /* A frame of no time keeps the scene from moving on, so the pictures made with one thread and
       with four can be compared byte for byte through their sums. */
    check(playdock_run_frame(0) == PLAYDOCK_OK && playdock_frame(&frame) == PLAYDOCK_OK,
          "a frame of no time");
    const unsigned long oneThread = frameSum(&frame);
    check(playdock_set_render_threads(4) == PLAYDOCK_OK, "four render threads");
    check(playdock_run_frame(0) == PLAYDOCK_OK && playdock_frame(&frame) == PLAYDOCK_OK &&
              frameSum(&frame) == oneThread,
          "four threads draw the same frame");
    check(playdock_set_render_threads(1) == PLAYDOCK_OK, "back to one render thread");

    check(playdock_resize(0, 750) == PLAYDOCK_INVALID_ARGUMENT, "an empty size is refused");
    check(playdock_resize(750, 1334) == PLAYDOCK_OK, "a turn to portrait");
    check(playdock_run_frame(1.0 / 30) == PLAYDOCK_OK, "a frame");
    check(playdock_frame(&frame) == PLAYDOCK_OK && frame.width < frame.height &&
              frame.stride == frame.width * 4,
          "the frame follows the new size");
    check(playdock_key(PLAYDOCK_KEY_BACK, 1) == PLAYDOCK_OK, "the back key goes down");
    check(playdock_key(PLAYDOCK_KEY_BACK, 0) == PLAYDOCK_OK, "and up");
    check(playdock_key(99, 1) == PLAYDOCK_INVALID_ARGUMENT, "an unknown key");
    check(playdock_resize(1334, 750) == PLAYDOCK_OK, "back to landscape");
}

/* A full stop: nothing runs until the next start, the host's callbacks and settings are
 * gone, and a new start launches as the first did. Repeated, for the leak checker. */
static void shutdownAndRestart(void) {
    check(playdock_shutdown() == PLAYDOCK_OK, "shutdown");
    check(playdock_shutdown() == PLAYDOCK_OK, "a second shutdown does nothing");
    check(playdock_run_frame(0.1) == PLAYDOCK_NOT_STARTED, "no frames after shutdown");
    check(playdock_command("frame_rate", NULL) == PLAYDOCK_NOT_STARTED, "no commands");
    check(playdock_load(demoConfig()) == PLAYDOCK_NOT_STARTED, "no launches");
    for (int round = 0; round < 3; ++round) {
        forget();
        /* Set again in each round because the shutdown before it dropped the callback, and set
           before the start so that the launch's console lines reach the journal. */
        check(playdock_set_console_line(consoleLine, NULL) == PLAYDOCK_OK, "console again");
        check(playdock_start(1334, 750) == PLAYDOCK_OK, "start again");
        check(playdock_load(demoConfig()) == PLAYDOCK_OK, "launch again");
        pump(0.2);
        /* The platform went back to the desktop build: commands are console lines. */
        check(contains("console|executeCommand\t{\"cmd\":\"load_success\""),
              "the restarted engine launched on the desktop route");
        playdock_frame_info frame;
        /* pump(0.2) runs exactly six frames, so a number carried over from before the shutdown
           would show here. */
        check(playdock_frame(&frame) == PLAYDOCK_OK && frame.frame_number == 6,
              "frames count from the restart");
        check(playdock_shutdown() == PLAYDOCK_OK, "shutdown again");
    }
}

int main(void) {
    /* Minor and patch take two decimal digits each in the number, so both must stay below 100 for
       versions to keep distinct, ordered numbers. */
    check(strcmp(playdock_version(), PLAYDOCK_VERSION) == 0 &&
              playdock_version_number() == PLAYDOCK_VERSION_NUMBER &&
              PLAYDOCK_VERSION_NUMBER == PLAYDOCK_VERSION_MAJOR * 10000 +
                                             PLAYDOCK_VERSION_MINOR * 100 + PLAYDOCK_VERSION_PATCH,
          "the library is the version of its header");
    check(
        strcmp(playdock_status_text(PLAYDOCK_GAME_MODULE_MISSING), "game module not found") == 0 &&
            strcmp(playdock_status_text(-5), "unknown status") == 0,
        "status texts");
    /* The order is fixed by the state passed on: beforeStart needs a stopped engine, androidHost
       starts it, the next four need it running, and the last one shuts it down. */
    beforeStart();
    androidHost();
    iosHost();
    launchOutcomes();
    reentrantHost();
    frames();
    shutdownAndRestart();
    if (failures != 0) {
        /* Prints at most the first 4000 bytes of the journal, which by now holds only what was
           written since the last forget. */
        fprintf(stderr, "%d checks failed\njournal:\n%.4000s\n", failures, journal);
        return 1;
    }
    printf("all host interface checks passed\n");
    return 0;
}
