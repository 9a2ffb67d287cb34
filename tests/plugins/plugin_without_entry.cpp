// A shared library that exports no game package registration: the searcher must pass it by.
extern "C" __attribute__((visibility("default"))) int playdock_unrelated_function() {
    return 7;
}
