// Test classes for the class-call route: class methods that return each kind of value,
// that take or return what the route cannot carry, and that raise.
#import <Foundation/Foundation.h>

#include "ReturnKinds.h"

static int silentCalls;

@interface PlaydockReturnKinds : NSObject
@end

@implementation PlaydockReturnKinds

// The argument itself, so that a test sees the dictionary the method received.
+ (id)echo:(NSDictionary*)dictionary {
    return dictionary;
}

+ (id)text:(NSDictionary*)dictionary {
    (void)dictionary;
    return [NSString stringWithUTF8String:"h\xc3\xa9llo \xe4\xbd\xa0\xe5\xa5\xbd"];
}

+ (id)integer:(NSDictionary*)dictionary {
    (void)dictionary;
    return [NSNumber numberWithLongLong:9007199254740993LL];
}

+ (id)fraction:(NSDictionary*)dictionary {
    (void)dictionary;
    return [NSNumber numberWithDouble:1.5];
}

+ (id)boolean:(NSDictionary*)dictionary {
    (void)dictionary;
    return [NSNumber numberWithBool:NO];
}

+ (id)dictionary:(NSDictionary*)dictionary {
    (void)dictionary;
    NSArray* list = [NSArray arrayWithObjects:[NSNumber numberWithInt:1], @"b", [NSNull null], nil];
    NSDictionary* inner = [NSDictionary dictionaryWithObject:[NSNumber numberWithBool:YES]
                                                      forKey:@"d"];
    return [NSDictionary dictionaryWithObjectsAndKeys:list, @"a", inner, @"c", nil];
}

+ (id)list:(NSDictionary*)dictionary {
    (void)dictionary;
    return [NSArray
        arrayWithObjects:@"x", [NSNumber numberWithDouble:-2.25], [NSDictionary dictionary], nil];
}

+ (id)nothing:(NSDictionary*)dictionary {
    (void)dictionary;
    return nil;
}

+ (id)null:(NSDictionary*)dictionary {
    (void)dictionary;
    return [NSNull null];
}

+ (void)silent:(NSDictionary*)dictionary {
    (void)dictionary;
    ++silentCalls;
}

+ (int)count:(NSDictionary*)dictionary {
    (void)dictionary;
    return -42;
}

+ (double)ratio:(NSDictionary*)dictionary {
    (void)dictionary;
    return 0.25;
}

+ (id)withoutArgument {
    return @"no argument";
}

+ (id)date:(NSDictionary*)dictionary {
    (void)dictionary;
    return [NSDate date];
}

+ (id)dateInside:(NSDictionary*)dictionary {
    (void)dictionary;
    return [NSArray arrayWithObject:[NSDate date]];
}

+ (id)dateDeepInside:(NSDictionary*)dictionary {
    (void)dictionary;
    NSArray* list = [NSArray arrayWithObject:[NSDate date]];
    return [NSDictionary dictionaryWithObject:list forKey:@"when"];
}

+ (id)numberKey:(NSDictionary*)dictionary {
    (void)dictionary;
    return [NSDictionary dictionaryWithObject:@"one" forKey:[NSNumber numberWithInt:1]];
}

+ (id)notANumber:(NSDictionary*)dictionary {
    (void)dictionary;
    return [NSArray arrayWithObject:[NSNumber numberWithDouble:0.0 / 0.0]];
}

// Lists inside lists, deeper than any message nests.
+ (id)deep:(NSDictionary*)dictionary {
    (void)dictionary;
    id value = @"bottom";
    for (int level = 0; level < 1000; ++level) {
        value = [NSArray arrayWithObject:value];
    }
    return value;
}

+ (id)raise:(NSDictionary*)dictionary {
    (void)dictionary;
    [NSException raise:NSInvalidArgumentException format:@"the host refuses"];
    return nil;
}

+ (id)throwText:(NSDictionary*)dictionary {
    (void)dictionary;
    @throw @"not an NSException";
}

+ (id)number:(int)number {
    return [NSNumber numberWithInt:number];
}

+ (NSRange)range:(NSDictionary*)dictionary {
    (void)dictionary;
    return NSMakeRange(1, 2);
}

+ (id)pair:(NSDictionary*)first with:(NSDictionary*)second {
    (void)second;
    return first;
}

- (id)instanceOnly:(NSDictionary*)dictionary {
    return dictionary;
}

@end

int playdockReturnKindsSilentCalls(void) {
    return silentCalls;
}
