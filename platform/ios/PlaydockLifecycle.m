// The application's life-cycle notifications as posted playdock notices. UIKit posts them
// on the main thread, which need not be the engine's (a display link on a thread of its
// own): the observer posts each one (playdock_post_notice) and the engine's thread runs it
// at its next frame. The notifications are observed by name, so the file builds without
// UIKit (GNUstep's tests post the same names). Written without ARC, as PlaydockClassCall.m.
#import <Foundation/Foundation.h>

#include <stdio.h>

#include "playdock/playdock_ios.h"

// Posts the notice of each observed notification.
@interface PlaydockLifecycleObserver : NSObject
- (void)willResignActive:(NSNotification*)notification;
- (void)didBecomeActive:(NSNotification*)notification;
- (void)willTerminate:(NSNotification*)notification;
@end

// Posts one notice; a refusal (the engine not running, a full queue) is one line on the
// error stream, as the glue's other failures are.
static void postNotice(int notice) {
    const playdock_status status = playdock_post_notice(notice);
    if (status != PLAYDOCK_OK) {
        fprintf(stderr, "playdock: a life-cycle notice was not posted: %s\n",
                playdock_last_error());
    }
}

@implementation PlaydockLifecycleObserver
- (void)willResignActive:(NSNotification*)notification {
    (void)notification;
    postNotice(PLAYDOCK_NOTICE_ENTER_BACKGROUND);
}
- (void)didBecomeActive:(NSNotification*)notification {
    (void)notification;
    postNotice(PLAYDOCK_NOTICE_ENTER_FOREGROUND);
}
- (void)willTerminate:(NSNotification*)notification {
    (void)notification;
    postNotice(PLAYDOCK_NOTICE_EXIT);
}
@end

// The installed observer; nil when none is.
static PlaydockLifecycleObserver* observer;

// Observes one notification name with one selector of the observer.
static void observe(NSNotificationCenter* center, SEL selector, NSString* name) {
    [center addObserver:observer selector:selector name:name object:nil];
}

void playdock_ios_observe_lifecycle(void) {
    @synchronized([PlaydockLifecycleObserver class]) {
        if (observer != nil) {
            return;
        }
        observer = [[PlaydockLifecycleObserver alloc] init];
        NSNotificationCenter* center = [NSNotificationCenter defaultCenter];
        observe(center, @selector(willResignActive:), @"UIApplicationWillResignActiveNotification");
        observe(center, @selector(didBecomeActive:), @"UIApplicationDidBecomeActiveNotification");
        observe(center, @selector(willTerminate:), @"UIApplicationWillTerminateNotification");
    }
}

void playdock_ios_stop_observing_lifecycle(void) {
    @synchronized([PlaydockLifecycleObserver class]) {
        if (observer == nil) {
            return;
        }
        [[NSNotificationCenter defaultCenter] removeObserver:observer];
        [observer release];
        observer = nil;
    }
}
