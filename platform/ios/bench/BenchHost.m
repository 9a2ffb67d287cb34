// The host side of the class-call benchmark: a class with a command method like the one an
// iOS host's CocosView has, and the floors the glue is measured against.
#import <Foundation/Foundation.h>

#include <string.h>

#include "BenchHost.h"

@interface PlaydockBenchView : NSObject
@end

@implementation PlaydockBenchView

// Takes a command and answers it, as a host's command method does.
+ (id)executeCommand:(NSDictionary*)command {
    return [command objectForKey:@"cmd"];
}

@end

void playdockBenchDirectCall(void) {
    static NSDictionary* command;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    if (command == nil) {
        command = [[NSDictionary alloc] initWithObjectsAndKeys:@"sensor_log", @"cmd",
                                                               @"{\"url\":\"d_trigger\"}",
                                                               @"params", nil];
    }
    [PlaydockBenchView executeCommand:command];
    [pool drain];
}

void playdockBenchDecodeAndCall(const char* json) {
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    NSData* data = [NSData dataWithBytes:json length:strlen(json)];
    NSDictionary* command = [NSJSONSerialization JSONObjectWithData:data options:0 error:NULL];
    [PlaydockBenchView executeCommand:command];
    [pool drain];
}
