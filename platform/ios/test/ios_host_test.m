// An iOS host app in miniature, on the real Objective-C runtime: it defines the classes that
// the framework calls ("CocosView", "CocosInterface", "CocosReporter") as real classes,
// installs the iOS glue and launches DemoIP through the host interface. Every class-method
// call lands in one journal (class, selector, dictionary), which the checks search in order;
// command parameters are compared as parsed JSON.
#import <Foundation/Foundation.h>

#include <stdio.h>
#include <string.h>

#include "playdock/playdock.h"
#include "playdock/playdock_ios.h"

static NSMutableArray* journal;
static NSMutableArray* pendingAnswers;
static NSString* refusedCommand;
static int failures;

// Notes one call of the framework into the host.
static void note(Class receiver, SEL selector, NSDictionary* dictionary) {
    [journal
        addObject:[NSArray arrayWithObjects:NSStringFromClass(receiver),
                                            NSStringFromSelector(selector),
                                            dictionary != nil ? (id)dictionary : (id)[NSNull null],
                                            nil]];
}

// Counts a failed check.
static void check(BOOL condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

@interface CocosView : NSObject
@end

@implementation CocosView

// A command to the host. The host answers the memory request at once, from inside the
// call, answers the question report later from its queue, and refuses one chosen command
// by raising.
+ (id)executeCommand:(NSDictionary*)command {
    note(self, _cmd, command);
    NSString* key = [command objectForKey:@"cmd"];
    if (refusedCommand != nil && [key isEqual:refusedCommand]) {
        [NSException raise:NSInternalInconsistencyException format:@"the host refuses %@", key];
    }
    if ([key isEqual:@"memory_info"]) {
        const int status =
            playdock_command("memory_info_callback", "{\"usedMemory\":512,\"lowMemory\":false}");
        check(status == PLAYDOCK_OK, "the memory answer from inside the call is taken");
    }
    if ([key isEqual:@"report_request"]) {
        [pendingAnswers addObject:[NSArray arrayWithObjects:@"report_response",
                                                            @"{\"cocosId\":\"demo-ip\","
                                                            @"\"rewardGoldNum\":10,"
                                                            @"\"totalGoldNum\":100}",
                                                            nil]];
    }
    return @"done";
}

// A command whose value the framework uses.
+ (id)executeReturnableCommand:(NSDictionary*)command {
    note(self, _cmd, command);
    return [NSDictionary dictionaryWithObjectsAndKeys:[NSNumber numberWithInt:3], @"id", nil];
}

// The game has ended.
+ (void)end:(NSDictionary*)options {
    note(self, _cmd, options);
}

@end

@interface CocosInterface : NSObject
@end

@implementation CocosInterface

// One console line of the framework.
+ (void)clog:(NSDictionary*)line {
    note(self, _cmd, line);
}

@end

@interface CocosReporter : NSObject
@end

@implementation CocosReporter

// An error that reached the framework's crash handler.
+ (void)reportException:(NSDictionary*)report {
    note(self, _cmd, report);
}

@end

// The JSON value of a text; nil when it is no JSON.
static id parsed(NSString* text) {
    NSData* data = [text dataUsingEncoding:NSUTF8StringEncoding];
    return data != nil ? [NSJSONSerialization JSONObjectWithData:data
                                                         options:NSJSONReadingAllowFragments
                                                           error:NULL]
                       : nil;
}

// Whether a journal entry is a call of this class and selector whose dictionary holds the
// given member (any value when `value` is nil; a "params" text compared as parsed JSON).
static BOOL matches(NSArray* entry, NSString* className, NSString* selector, NSString* member,
                    NSString* value) {
    if (![[entry objectAtIndex:0] isEqual:className] ||
        ![[entry objectAtIndex:1] isEqual:selector]) {
        return NO;
    }
    if (member == nil) {
        return YES;
    }
    NSDictionary* dictionary = [entry objectAtIndex:2];
    id actual =
        [dictionary isKindOfClass:[NSDictionary class]] ? [dictionary objectForKey:member] : nil;
    if (actual == nil || value == nil) {
        return actual != nil;
    }
    if ([member isEqual:@"params"]) {
        id expected = parsed(value);
        return expected != nil && [expected isEqual:parsed(actual)];
    }
    return [actual isKindOfClass:[NSString class]] && [actual hasPrefix:value];
}

// The index of the first matching entry at or after `from`; NSNotFound when there is none.
static NSUInteger find(NSUInteger from, NSString* className, NSString* selector, NSString* member,
                       NSString* value) {
    for (NSUInteger index = from; index < [journal count]; ++index) {
        if (matches([journal objectAtIndex:index], className, selector, member, value)) {
            return index;
        }
    }
    return NSNotFound;
}

// One expected call: class, selector, member and value (see matches()).
typedef struct {
    NSString* className;
    NSString* selector;
    NSString* member;
    NSString* value;
} Expected;

// Whether the calls occur in the journal in this order (a nil class ends the list).
static BOOL inOrder(const Expected* calls) {
    NSUInteger from = 0;
    for (; calls->className != nil; ++calls) {
        const NSUInteger index =
            find(from, calls->className, calls->selector, calls->member, calls->value);
        if (index == NSNotFound) {
            fprintf(stderr, "  not found in order: %s %s %s %s\n", [calls->className UTF8String],
                    [calls->selector UTF8String], [calls->member UTF8String],
                    [calls->value UTF8String]);
            return NO;
        }
        from = index + 1;
    }
    return YES;
}

// Whether the framework printed a console line that starts with the text.
static BOOL printed(NSString* line) {
    return find(0, @"CocosInterface", @"clog:", @"log", line) != NSNotFound;
}

// The command dictionaries sent with this key.
static NSArray* commandsWithKey(NSString* key) {
    NSMutableArray* found = [NSMutableArray array];
    for (NSArray* entry in journal) {
        NSDictionary* dictionary = [entry objectAtIndex:2];
        if ([dictionary isKindOfClass:[NSDictionary class]] &&
            [[dictionary objectForKey:@"cmd"] isEqual:key]) {
            [found addObject:dictionary];
        }
    }
    return found;
}

// The launch configuration of DemoIP, with absolute folders.
static const char* demoConfig(void) {
    static char text[4096];
    snprintf(text, sizeof text,
             "{\"mainScript\":\"DemoIPManager\",\"path\":\"%s/DemoIP\",\"common\":\"%s/\","
             "\"width\":1334,\"height\":750,\"cocosid\":\"demo-ip\",\"app_version\":\"2.6.0\","
             "\"log_params\":{\"cocosid\":\"demo-ip\",\"video_id\":\"demo-video\"}}",
             PLAYDOCK_WORKSPACE_DIR, PLAYDOCK_WORKSPACE_DIR);
    return text;
}

// A second thread, as the main thread is when a display link runs the frames elsewhere:
// its direct call is refused, its life-cycle notification is posted.
@interface SecondThread : NSObject {
@public
    int direct;
    NSConditionLock* finished;
}
- (void)run:(id)unused;
@end

@implementation SecondThread
- (void)run:(id)unused {
    (void)unused;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    direct = playdock_command("frame_rate", NULL);
    [[NSNotificationCenter defaultCenter]
        postNotificationName:@"UIApplicationWillTerminateNotification"
                      object:nil];
    [finished lock];
    [finished unlockWithCondition:1];
    [pool drain];
}
@end

// Another thread than the engine's: refused directly, heard through the lifecycle observer
// at the next frame.
static void secondThread(void) {
    playdock_ios_observe_lifecycle();
    SecondThread* second = [[SecondThread alloc] init];
    second->finished = [[NSConditionLock alloc] initWithCondition:0];
    [journal removeAllObjects];
    [NSThread detachNewThreadSelector:@selector(run:) toTarget:second withObject:nil];
    [second->finished lockWhenCondition:1];
    [second->finished unlock];
    check(second->direct == PLAYDOCK_WRONG_THREAD, "a direct call from another thread is refused");
    check(!printed(@"NCLExitCocos----"), "the posted notice waits for the next frame");
    check(playdock_run_frame(1.0 / 30) == PLAYDOCK_OK, "the frame that runs it");
    check(printed(@"NCLExitCocos----"), "the notification became the exit notice");
    playdock_ios_stop_observing_lifecycle();
    [second->finished release];
    [second release];
}

// Runs frames for some seconds, sending the host's queued answers between frames.
static void pump(double seconds) {
    for (int frame = 0; frame < (int)(seconds * 30 + 0.5); ++frame) {
        NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
        check(playdock_run_frame(1.0 / 30) == PLAYDOCK_OK, "a frame runs");
        NSArray* answers = [[pendingAnswers copy] autorelease];
        [pendingAnswers removeAllObjects];
        for (NSArray* answer in answers) {
            check(playdock_command([[answer objectAtIndex:0] UTF8String],
                                   [[answer objectAtIndex:1] UTF8String]) == PLAYDOCK_OK,
                  "the host's answer is taken");
        }
        [pool drain];
    }
}

// Start-up and a launch of DemoIP: the console, the commands and their dictionaries.
static void launch(void) {
    check(playdock_set_target_platform(PLAYDOCK_PLATFORM_IPHONE) == PLAYDOCK_OK, "iphone");
    check(playdock_ios_install() == PLAYDOCK_OK, "the glue is installed");
    check(playdock_start(1334, 750) == PLAYDOCK_OK, "start");
    check(playdock_load(demoConfig()) == PLAYDOCK_OK, "load");
    const Expected calls[] = {{@"CocosView", @"executeCommand:", @"params", @"{\"enabled\":false}"},
                              {@"CocosInterface", @"clog:", @"log", @"configJson:  "},
                              {@"CocosView", @"executeCommand:", @"params",
                               @"{\"callbackKey\":\"memory_info_callback\"}"},
                              {nil, nil, nil, nil}};
    check(inOrder(calls), "start-up and launch reach the host in order");
    check([commandsWithKey(@"set_multiple_touch_enabled") count] == 1, "touch set-up sent once");
    check(printed(@"lua -> native success: memory_info"), "the host's answer was taken");
    const Expected memory[] = {
        {@"CocosView", @"executeCommand:", @"cmd", @"memory_info"},
        {@"CocosInterface", @"clog:", @"log", @"onMemoryInfoCallback"},
        {@"CocosView", @"executeCommand:", @"params", nil},
        {@"CocosInterface", @"clog:", @"log", @"lua -> native success: memory_info"},
        {nil, nil, nil, nil}};
    check(inOrder(memory), "the memory answer ran inside the memory request");
    NSDictionary* figures = nil;
    for (NSDictionary* sensor in commandsWithKey(@"sensor_log")) {
        NSDictionary* record = parsed([sensor objectForKey:@"params"]);
        NSDictionary* extras = [record objectForKey:@"extras"];
        if ([[extras objectForKey:@"event_name"] isEqual:@"monitor_memory_info"]) {
            figures = extras;
        }
    }
    check([[figures objectForKey:@"cc_used_memory"] isEqual:@"512"] &&
              [[figures objectForKey:@"cc_low_memory"] isEqual:@"nil"],
          "the memory figures reached the telemetry");

    pump(0.1);
    const Expected entered[] = {
        {@"CocosView", @"executeCommand:", @"cmd", @"load_success"},
        {@"CocosInterface", @"clog:", @"log", @"lua -> native success: load_success"},
        {nil, nil, nil, nil}};
    check(inOrder(entered), "the scene entered the stage");
    NSArray* loaded = commandsWithKey(@"load_success");
    check([loaded count] == 1 && [[[loaded lastObject] objectForKey:@"params"] isEqual:@""],
          "load_success carries an empty text");
}

// The question report at 0.5 s, answered by the host from its queue: the coin reward.
static void questionReport(void) {
    [journal removeAllObjects];
    pump(1);
    NSArray* requests = commandsWithKey(@"report_request");
    check([requests count] == 1, "one question report");
    NSDictionary* request = parsed([[requests lastObject] objectForKey:@"params"]);
    check([[request objectForKey:@"cocosId"] isEqual:@"demo-ip"], "the report names the game");
    check([[request objectForKey:@"videoId"] isEqual:@"demo-video"], "the report names the video");
    check([[request objectForKey:@"innerQuestionRecords"] count] == 2, "both questions reported");
    check(printed(@"onReportCallback"), "the answer reached the game manager");
    check(!printed(@"OverTime"), "the answer came within the report window");
}

// Host commands in, answers out; a host method that raises is a failed call.
static void commands(void) {
    [journal removeAllObjects];
    check(playdock_command("frame_rate", "") == PLAYDOCK_OK, "frame_rate");
    NSArray* rates = commandsWithKey(@"frame_rate");
    check([rates count] == 1 && [[[rates lastObject] objectForKey:@"params"] isEqual:@"30"],
          "the frame rate answered as text");

    refusedCommand = @"frame_dt";
    check(playdock_command("frame_dt", NULL) == PLAYDOCK_OK, "a refused answer");
    refusedCommand = nil;
    check(printed(@"lua -> native failed: frame_dt"), "the refusal is a failed call");
    pump(0.2);
    [journal removeAllObjects];
    check(playdock_command("frame_dt", NULL) == PLAYDOCK_OK, "frame_dt again");
    check(printed(@"lua -> native success: frame_dt"), "the route works after the refusal");
}

// An error in a host command reaches the crash handler, which reports it to CocosReporter.
static void crashReport(void) {
    [journal removeAllObjects];
    check(playdock_command("receive_message", "{\"type\":1,\"payload\":12}") == PLAYDOCK_OK,
          "a malformed typed message");
    const Expected calls[] = {
        {@"CocosInterface", @"clog:", @"log", @"lua_trackback"},
        {@"CocosReporter", @"reportException:", @"stack", @"stack traceback:"},
        {@"CocosView", @"executeCommand:", @"cmd", @"sensor_log"},
        {nil, nil, nil, nil}};
    check(inOrder(calls), "the crash report order");
    const NSUInteger index = find(0, @"CocosReporter", @"reportException:", nil, nil);
    NSDictionary* report =
        index != NSNotFound ? [[journal objectAtIndex:index] objectAtIndex:2] : nil;
    NSString* message = [report objectForKey:@"message"];
    NSString* expected = [NSString stringWithUTF8String:"data \xe5\xbf\x85\xe9\xa1\xbb"];
    check([message isKindOfClass:[NSString class]] &&
              [message rangeOfString:expected].location != NSNotFound,
          "the report carries the error message, Chinese text included");
}

// The back key on DemoIP's main scene leaves the game: the clean-up stops the sounds through
// the returnable command, whose dictionary comes back as a record; then "end:" of
// CocosView, then the command "exit_game" with the exit type.
static void backKey(void) {
    [journal removeAllObjects];
    check(playdock_key(PLAYDOCK_KEY_BACK, 1) == PLAYDOCK_OK, "the back key goes down");
    check(playdock_key(PLAYDOCK_KEY_BACK, 0) == PLAYDOCK_OK, "and up");
    const Expected calls[] = {
        {@"CocosView", @"executeReturnableCommand:", @"params",
         @"{\"loop\":false,\"operation\":\"stopAll\",\"operationCallback\":\"\","
         @"\"path\":\"\",\"playCompletionCallback\":\"\"}"},
        {@"CocosInterface", @"clog:", @"log",
         @"lua -> native success: cmd = media_audio, ret = {\"id\":3}"},
        {@"CocosView", @"end:", nil, nil},
        {@"CocosView", @"executeCommand:", @"params",
         @"{\"exitType\":1,\"isShowCompleted\":false}"},
        {nil, nil, nil, nil}};
    check(inOrder(calls), "the sounds stop, then the game ends through end: and exit_game");
    const NSUInteger index = find(0, @"CocosView", @"end:", nil, nil);
    id options = index != NSNotFound ? [[journal objectAtIndex:index] objectAtIndex:2] : nil;
    check([options isKindOfClass:[NSDictionary class]] && [options count] == 0,
          "end: receives an empty dictionary");
}

// Launches that fail come back as their status, and the host hears nothing of them.
static void failedLaunches(void) {
    const struct {
        const char* config;
        playdock_status status;
    } cases[] = {
        {"[1, 2]", PLAYDOCK_MALFORMED_CONFIGURATION},
        {"{\"mainScript\":\"Nope\",\"path\":\"x/Nope\"}", PLAYDOCK_GAME_MODULE_MISSING},
    };
    for (size_t index = 0; index < sizeof cases / sizeof cases[0]; ++index) {
        [journal removeAllObjects];
        check(playdock_load(cases[index].config) == cases[index].status, cases[index].config);
        check(find(0, @"CocosReporter", @"reportException:", nil, nil) == NSNotFound,
              "a failed launch is not reported as a crash on iOS");
    }
}

// After a shutdown the glue is installed again, and a new start launches DemoIP anew.
static void shutdownAndRestart(void) {
    check(playdock_shutdown() == PLAYDOCK_OK, "shutdown");
    check(playdock_set_target_platform(PLAYDOCK_PLATFORM_IPHONE) == PLAYDOCK_OK, "iphone again");
    check(playdock_start(1334, 750) == PLAYDOCK_OK, "start again");
    [journal removeAllObjects];
    check(playdock_load(demoConfig()) == PLAYDOCK_OK, "a launch without the glue");
    check([journal count] == 0, "without the glue no class method is called");
    check(playdock_shutdown() == PLAYDOCK_OK, "shutdown again");

    check(playdock_set_target_platform(PLAYDOCK_PLATFORM_IPAD) == PLAYDOCK_OK, "ipad");
    check(playdock_ios_install() == PLAYDOCK_OK, "the glue is installed again");
    check(playdock_start(1334, 750) == PLAYDOCK_OK, "start with the glue");
    check(playdock_load(demoConfig()) == PLAYDOCK_OK, "load on the iPad");
    pump(0.1);
    check([commandsWithKey(@"set_multiple_touch_enabled") count] == 1 &&
              [commandsWithKey(@"load_success") count] == 1,
          "the new start and launch reach the host");
    check(playdock_shutdown() == PLAYDOCK_OK, "the final shutdown");
}

int main(void) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    journal = [[NSMutableArray alloc] init];
    pendingAnswers = [[NSMutableArray alloc] init];
    launch();
    questionReport();
    commands();
    crashReport();
    secondThread();
    backKey();
    failedLaunches();
    shutdownAndRestart();
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\njournal:\n%s\n", failures,
                [[journal description] UTF8String]);
    } else {
        printf("all iOS host checks passed\n");
    }
    [journal release];
    [pendingAnswers release];
    [pool drain];
    return failures != 0 ? 1 : 0;
}
