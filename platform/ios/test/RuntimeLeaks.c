/* The leak checker's settings for the Objective-C test programs. The GNU Objective-C
 * runtime keeps its class and method tables for the life of the process, and Foundation
 * allocates through it, so leaks are matched against whole call stacks: the runtime's own
 * are left out, objects that Foundation allocates for us are still checked. */

/* Read by the sanitizers at start-up; unused in builds without them. */
const char* __asan_default_options(void);
const char* __lsan_default_suppressions(void);

const char* __asan_default_options(void) {
    return "fast_unwind_on_malloc=0";
}

const char* __lsan_default_suppressions(void) {
    return "leak:libobjc.so\n";
}
