/* What the C test hosts share: reading a launch configuration file and a console that
 * keeps nothing. */
#ifndef PLAYDOCK_TEST_HOST_SUPPORT_H
#define PLAYDOCK_TEST_HOST_SUPPORT_H

#include <stdio.h>

/* Reads a whole file (at most 64 KiB) into a NUL-terminated static buffer; NULL when it
 * cannot be opened. */
static char* readText(const char* path) {
    FILE* file = fopen(path, "rb");
    if (file == NULL) {
        return NULL;
    }
    static char text[1 << 16];
    const size_t length = fread(text, 1, sizeof text - 1, file);
    fclose(file);
    text[length] = '\0';
    return text;
}

/* Drops the console lines. */
static void dropLine(void* user, const char* line) {
    (void)user;
    (void)line;
}

#endif
