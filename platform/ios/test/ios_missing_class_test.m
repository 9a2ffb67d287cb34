// An iOS host whose CocosView class is missing, on the real Objective-C runtime: a log
// record the framework sends to CocosView fails, and says so in exactly one line on the
// error stream; once the app has the class (made here at run time, as a late-loaded bundle
// would add it), the next record reaches it exactly once. Exits nonzero on a failure.
#import <Foundation/Foundation.h>
#include <objc/runtime.h>

#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "playdock/playdock.h"
#include "playdock/playdock_ios.h"

static NSMutableArray* commands;
static int failures;

// Counts a failed check.
static void check(BOOL condition, const char* what) {
    if (!condition) {
        fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

// CocosView's executeCommand: class method: keeps the command.
static id executeCommand(id self, SEL selector, NSDictionary* command) {
    (void)self;
    (void)selector;
    [commands addObject:command];
    return @"done";
}

// Adds CocosView with its executeCommand: class method to the running program.
static void defineCocosView(void) {
    Class view = objc_allocateClassPair([NSObject class], "CocosView", 0);
    check(view != Nil, "CocosView can be made");
    class_addMethod(object_getClass(view), @selector(executeCommand:), (IMP)executeCommand, "@@:@");
    objc_registerClassPair(view);
}

// The commands CocosView received whose parameters hold a text.
static int commandsHolding(const char* text) {
    int count = 0;
    NSString* wanted = [NSString stringWithUTF8String:text];
    for (NSDictionary* command in commands) {
        NSString* params = [command objectForKey:@"params"];
        if ([params isKindOfClass:[NSString class]] &&
            [params rangeOfString:wanted].location != NSNotFound) {
            ++count;
        }
    }
    return count;
}

// How many lines of a text hold a part.
static int linesHolding(NSString* text, NSString* part) {
    int count = 0;
    for (NSString* line in [text componentsSeparatedByString:@"\n"]) {
        count += [line rangeOfString:part].location != NSNotFound ? 1 : 0;
    }
    return count;
}

// Sends one tagged debug line, which the framework passes to the host as one record, and
// returns what it wrote to the error stream meanwhile.
static NSString* sendRecord(const char* tag) {
    fflush(stderr);
    const int saved = dup(2);
    FILE* captured = tmpfile();
    dup2(fileno(captured), 2);
    check(playdock_send_message("mirel_debug_log", tag, NULL) == PLAYDOCK_OK, tag);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    char buffer[8192];
    rewind(captured);
    const size_t length = fread(buffer, 1, sizeof buffer - 1, captured);
    buffer[length] = '\0';
    fclose(captured);
    return [NSString stringWithUTF8String:buffer];
}

int main(void) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    commands = [[NSMutableArray alloc] init];
    check(NSClassFromString(@"CocosView") == Nil, "the program starts without CocosView");
    check(playdock_set_target_platform(PLAYDOCK_PLATFORM_IPHONE) == PLAYDOCK_OK, "iphone");
    check(playdock_ios_install() == PLAYDOCK_OK, "the glue is installed");
    check(playdock_start(320, 240) == PLAYDOCK_OK, "start");

    NSString* lines = sendRecord("objc-fault-record");
    check(linesHolding(lines, @"CocosView.executeCommand") == 1,
          "the missing class is reported in one line");
    check([commands count] == 0, "nothing was received");

    defineCocosView();
    sendRecord("after-objc-fault");
    check(commandsHolding("after-objc-fault") == 1, "the next record reached the host once");
    check(commandsHolding("objc-fault-record") == 0, "the failed record is not sent again");

    check(playdock_shutdown() == PLAYDOCK_OK, "shutdown");
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\nerror lines of the fault:\n%s\ncommands:\n%s\n",
                failures, [lines UTF8String], [[commands description] UTF8String]);
    } else {
        printf("all missing-class checks passed\n");
    }
    [commands release];
    [pool drain];
    return failures != 0 ? 1 : 0;
}
