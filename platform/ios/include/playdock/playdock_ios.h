/* playdock's iOS glue: the Objective-C class-method route of the host interface, made with
 * the Objective-C runtime, so that an iOS host needs no dispatch code of its own.
 *
 * The framework reaches an iOS host by calling class methods of classes that the host
 * defines ("CocosView", "CocosInterface", "CocosReporter"), each with one NSDictionary
 * argument. After playdock_ios_install() every such call looks the class up by name, sends
 * it the selector "<method>:" with the dictionary decoded from its JSON text, and hands
 * what the method returns back to the framework. The glue is plain Objective-C without ARC
 * (manual retain and release, one autorelease pool per call); it builds with Apple's
 * toolchain and with GNU Objective-C on GNUstep Base.
 *
 * Threads: the class calls are made on the engine's thread, the one that called
 * playdock_start(). Touches and life-cycle notifications arrive on the main thread; when a
 * display link runs the frames on another thread, post them (playdock_post_touch,
 * playdock_ios_observe_lifecycle) instead of calling the engine directly.
 */
#ifndef PLAYDOCK_PLAYDOCK_IOS_H
#define PLAYDOCK_PLAYDOCK_IOS_H

#include "playdock/playdock.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Installs playdock_ios_class_call() as the host interface's Objective-C callback; call it
 * again after playdock_shutdown(), which removes every callback. Returns what
 * playdock_set_objc_class_call() returns (PLAYDOCK_OK). */
playdock_status playdock_ios_install(void);

/* Calls the class method `method_name` of the class named `class_name`: the selector
 * "<method_name>:" with the NSDictionary decoded from `dictionary_json`, or the selector
 * "<method_name>" without argument when `dictionary_json` is NULL. The method must take an
 * object and return an object, a number, a boolean or nothing. What it returns goes into
 * `result`: an NSString as text, an NSNumber as a number (a boolean as true or false), an
 * NSDictionary, NSArray or NSNull as JSON, nil and void as no value.
 *
 * Returns 1 when the method ran and its value could be handed back. Returns 0, after one
 * log line that says why, when the class or the selector is missing, the method's
 * signature does not fit, the JSON text is no object, the method raised an exception or
 * returned an object that has no JSON form. Never raises; `user_data` is not used. */
int playdock_ios_class_call(void* user_data, const char* class_name, const char* method_name,
                            const char* dictionary_json, playdock_host_result* result);

/* Observes the application's life-cycle notifications on the default notification centre
 * and posts the matching notice for the engine's thread, whatever thread UIKit posts them
 * on: UIApplicationWillResignActiveNotification as PLAYDOCK_NOTICE_ENTER_BACKGROUND,
 * UIApplicationDidBecomeActiveNotification as PLAYDOCK_NOTICE_ENTER_FOREGROUND,
 * UIApplicationWillTerminateNotification as PLAYDOCK_NOTICE_EXIT. A notice that cannot be
 * posted (the engine not running, a full queue) is one log line. A second call does
 * nothing; any thread may call. */
void playdock_ios_observe_lifecycle(void);

/* Stops observing them; nothing when not observing. */
void playdock_ios_stop_observing_lifecycle(void);

#ifdef __cplusplus
}
#endif

#endif /* PLAYDOCK_PLAYDOCK_IOS_H */
