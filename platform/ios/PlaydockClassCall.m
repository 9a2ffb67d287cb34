// The Objective-C class-method route of the host interface, on the Objective-C runtime:
// a class by name, a class method with one NSDictionary argument decoded from JSON, and
// the returned object turned back into a value. Every call runs inside its own autorelease
// pool and inside @try, so nothing the host's method raises or leaves behind escapes.
// Written without ARC and without @autoreleasepool, which GNU Objective-C lacks.
#import <Foundation/Foundation.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "playdock/playdock_ios.h"

#if defined(__has_feature)
#if __has_feature(objc_arc)
#error "PlaydockClassCall.m manages its memory by hand: compile it with -fno-objc-arc"
#endif
#endif

// The largest primitive value a method may return (long long, double, long double).
enum { kLargestPrimitive = 16 };

// How deep returned lists and dictionaries may nest; deeper ones (or ones that hold
// themselves) have no JSON form.
enum { kDeepestNesting = 256 };

// Writes one line that says why a call failed to the error stream, as the engine's
// warnings go.
static void complain(NSString* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    NSString* reason = [[NSString alloc] initWithFormat:format arguments:arguments];
    va_end(arguments);
    fprintf(stderr, "playdock: %s\n", [reason UTF8String]);
    [reason release];
}

// A type encoding without its leading qualifiers (const, in, out, by copy, ...).
static const char* bareType(const char* type) {
    while (*type != '\0' && strchr("rnNoORV", *type) != NULL) {
        ++type;
    }
    return type;
}

// Whether a type encoding stands for a number or a boolean that fits kLargestPrimitive.
static BOOL isPrimitiveNumber(char type) {
    return type != '\0' && strchr("cCsSiIlLqQfdDB", type) != NULL;
}

// The NSString of a UTF-8 C string; nil for NULL or text that is not UTF-8.
static NSString* stringFrom(const char* text) {
    return text != NULL ? [NSString stringWithUTF8String:text] : nil;
}

// The dictionary of a JSON text; nil when the text is no JSON object.
static NSDictionary* dictionaryFrom(const char* json) {
    NSData* data = [NSData dataWithBytes:json length:strlen(json)];
    id object = [NSJSONSerialization JSONObjectWithData:data options:0 error:NULL];
    return [object isKindOfClass:[NSDictionary class]] ? object : nil;
}

// Whether an NSNumber holds a boolean (made from YES, NO or a JSON true or false).
static BOOL isBooleanNumber(NSNumber* number) {
    return [number isKindOfClass:[[NSNumber numberWithBool:YES] class]];
}

// Whether an object has a JSON form: texts, finite numbers, booleans, NSNull, and lists and
// dictionaries (with text keys) of such objects. Foundation's own check lets other objects
// pass on some platforms and drops them from the text, so the walk is ours.
static BOOL hasJSONForm(id object, int depth) {
    if ([object isKindOfClass:[NSString class]] || [object isKindOfClass:[NSNull class]]) {
        return YES;
    }
    if ([object isKindOfClass:[NSNumber class]]) {
        const double number = [object doubleValue];
        return number == number && number - number == 0;
    }
    if (depth >= kDeepestNesting) {
        return NO;
    }
    if ([object isKindOfClass:[NSArray class]]) {
        for (id element in object) {
            if (!hasJSONForm(element, depth + 1)) {
                return NO;
            }
        }
        return YES;
    }
    if ([object isKindOfClass:[NSDictionary class]]) {
        for (id key in object) {
            if (![key isKindOfClass:[NSString class]] ||
                !hasJSONForm([object objectForKey:key], depth + 1)) {
                return NO;
            }
        }
        return YES;
    }
    return NO;
}

// Hands a number to the result: integers as exact JSON integers, others as doubles.
static void setNumber(playdock_host_result* result, NSNumber* number) {
    char text[32];
    const char type = *bareType([number objCType]);
    if (isBooleanNumber(number)) {
        playdock_host_result_set_json(result, [number boolValue] ? "true" : "false");
    } else if (type != '\0' && strchr("CSILQ", type) != NULL) {
        snprintf(text, sizeof text, "%llu", [number unsignedLongLongValue]);
        playdock_host_result_set_json(result, text);
    } else if (type != '\0' && strchr("csilq", type) != NULL) {
        snprintf(text, sizeof text, "%lld", [number longLongValue]);
        playdock_host_result_set_json(result, text);
    } else {
        playdock_host_result_set_number(result, [number doubleValue]);
    }
}

// Hands a returned object to the result; NO when it has no JSON form.
static BOOL setObject(playdock_host_result* result, id object) {
    if (object == nil) {
        return YES;
    }
    if ([object isKindOfClass:[NSString class]]) {
        const char* text = [object UTF8String];
        playdock_host_result_set_text(result, text);
        return text != NULL;
    }
    if ([object isKindOfClass:[NSNumber class]]) {
        setNumber(result, object);
        return YES;
    }
    if ([object isKindOfClass:[NSNull class]]) {
        playdock_host_result_set_json(result, "null");
        return YES;
    }
    if (([object isKindOfClass:[NSDictionary class]] || [object isKindOfClass:[NSArray class]]) &&
        hasJSONForm(object, 0)) {
        NSData* data = [NSJSONSerialization dataWithJSONObject:object options:0 error:NULL];
        NSString* json = data != nil
                             ? [[[NSString alloc] initWithData:data
                                                      encoding:NSUTF8StringEncoding] autorelease]
                             : nil;
        if (json != nil) {
            playdock_host_result_set_json(result, [json UTF8String]);
            return YES;
        }
    }
    complain(@"a host method returned a %@, which has no JSON form",
             NSStringFromClass([object class]));
    return NO;
}

// The number a method returned as a primitive of the given type, from its bytes.
static NSNumber* primitiveNumber(char type, const void* bytes) {
    switch (type) {
        case 'c':
            return [NSNumber numberWithChar:*(const char*)bytes];
        case 'C':
            return [NSNumber numberWithUnsignedChar:*(const unsigned char*)bytes];
        case 's':
            return [NSNumber numberWithShort:*(const short*)bytes];
        case 'S':
            return [NSNumber numberWithUnsignedShort:*(const unsigned short*)bytes];
        case 'i':
            return [NSNumber numberWithInt:*(const int*)bytes];
        case 'I':
            return [NSNumber numberWithUnsignedInt:*(const unsigned int*)bytes];
        case 'l':
            return [NSNumber numberWithLong:*(const long*)bytes];
        case 'L':
            return [NSNumber numberWithUnsignedLong:*(const unsigned long*)bytes];
        case 'q':
            return [NSNumber numberWithLongLong:*(const long long*)bytes];
        case 'Q':
            return [NSNumber numberWithUnsignedLongLong:*(const unsigned long long*)bytes];
        case 'f':
            return [NSNumber numberWithFloat:*(const float*)bytes];
        case 'd':
            return [NSNumber numberWithDouble:*(const double*)bytes];
        case 'D':
            return [NSNumber numberWithDouble:(double)*(const long double*)bytes];
        default:
            return [NSNumber numberWithBool:*(const _Bool*)bytes];
    }
}

// The method's signature when it fits the call: one object argument (or none) and an
// object, a primitive number or nothing as its result; nil, after a log line, otherwise.
static NSMethodSignature* fittingSignature(Class target, SEL selector, BOOL withArgument) {
    NSMethodSignature* signature = [target methodSignatureForSelector:selector];
    if (signature == nil) {
        complain(@"no signature for +[%@ %@]", NSStringFromClass(target),
                 NSStringFromSelector(selector));
        return nil;
    }
    const NSUInteger arguments = withArgument ? 3 : 2;
    const char returned = *bareType([signature methodReturnType]);
    const BOOL argumentFits =
        [signature numberOfArguments] == arguments &&
        (!withArgument || *bareType([signature getArgumentTypeAtIndex:2]) == '@');
    const BOOL resultFits =
        returned == '@' || returned == 'v' ||
        (isPrimitiveNumber(returned) && [signature methodReturnLength] <= kLargestPrimitive);
    if (!argumentFits || !resultFits) {
        complain(@"+[%@ %@] has a signature that does not take a dictionary and return a value",
                 NSStringFromClass(target), NSStringFromSelector(selector));
        return nil;
    }
    return signature;
}

// Sends the selector straight to the method's implementation, for a method that returns an
// object ('@') or nothing ('v'); the object, or nil.
static id sendDirectly(Class target, SEL selector, NSDictionary* dictionary, char returned) {
    IMP method = [target methodForSelector:selector];
    if (returned == 'v' && dictionary != nil) {
        ((void (*)(id, SEL, id))(void (*)(void))method)(target, selector, dictionary);
        return nil;
    }
    if (returned == 'v') {
        ((void (*)(id, SEL))(void (*)(void))method)(target, selector);
        return nil;
    }
    return dictionary != nil ? ((id(*)(id, SEL, id))method)(target, selector, dictionary)
                             : ((id(*)(id, SEL))method)(target, selector);
}

// Sends the selector through an invocation, for a method that returns a primitive number;
// the number.
static NSNumber* sendForNumber(Class target, SEL selector, NSDictionary* dictionary,
                               NSMethodSignature* signature, char returned) {
    NSInvocation* invocation = [NSInvocation invocationWithMethodSignature:signature];
    [invocation setTarget:target];
    [invocation setSelector:selector];
    if (dictionary != nil) {
        [invocation setArgument:&dictionary atIndex:2];
    }
    [invocation invoke];
    _Alignas(long double) unsigned char bytes[kLargestPrimitive] = {0};
    [invocation getReturnValue:bytes];
    return primitiveNumber(returned, bytes);
}

// Sends the selector to the class and hands its value to the result; NO when it cannot.
static BOOL invoke(Class target, SEL selector, NSDictionary* dictionary,
                   playdock_host_result* result) {
    NSMethodSignature* signature = fittingSignature(target, selector, dictionary != nil);
    if (signature == nil) {
        return NO;
    }
    const char returned = *bareType([signature methodReturnType]);
    if (returned == '@' || returned == 'v') {
        return setObject(result, sendDirectly(target, selector, dictionary, returned));
    }
    setNumber(result, sendForNumber(target, selector, dictionary, signature, returned));
    return YES;
}

// The call inside the caller's autorelease pool: looks up, checks and invokes.
static BOOL callInPool(const char* className, const char* methodName, const char* json,
                       playdock_host_result* result) {
    NSString* name = stringFrom(className);
    NSString* method = stringFrom(methodName);
    if ([name length] == 0 || [method length] == 0) {
        complain(@"an Objective-C call needs a class name and a method name");
        return NO;
    }
    Class target = NSClassFromString(name);
    if (target == Nil) {
        complain(@"no Objective-C class %@", name);
        return NO;
    }
    SEL selector =
        NSSelectorFromString(json != NULL ? [method stringByAppendingString:@":"] : method);
    if (selector == NULL || ![target respondsToSelector:selector]) {
        complain(@"class %@ has no class method %@%@", name, method, json != NULL ? @":" : @"");
        return NO;
    }
    NSDictionary* dictionary = json != NULL ? dictionaryFrom(json) : nil;
    if (json != NULL && dictionary == nil) {
        complain(@"the argument of +[%@ %@:] is no JSON object", name, method);
        return NO;
    }
    @try {
        return invoke(target, selector, dictionary, result);
    } @catch (NSException* exception) {
        complain(@"+[%@ %@] raised %@: %@", name, NSStringFromSelector(selector), [exception name],
                 [exception reason]);
    } @catch (id other) {
        complain(@"+[%@ %@] raised an exception", name, NSStringFromSelector(selector));
    }
    return NO;
}

int playdock_ios_class_call(void* user_data, const char* class_name, const char* method_name,
                            const char* dictionary_json, playdock_host_result* result) {
    (void)user_data;
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    BOOL called = NO;
    @try {
        called = callInPool(class_name, method_name, dictionary_json, result);
    } @catch (id failure) {
        complain(@"the Objective-C call to %s failed", class_name != NULL ? class_name : "(none)");
    }
    [pool drain];
    return called ? 1 : 0;
}

playdock_status playdock_ios_install(void) {
    return playdock_set_objc_class_call(playdock_ios_class_call, NULL);
}
