/* DemoIP drawn by a host through OpenGL ES 2.0, as a phone host draws it into its GL
 * surface: a headless context of Mesa's EGL (surfaceless platform, a pbuffer of the frame
 * size, llvmpipe) is made current, and at chosen moments of a launch one frame is drawn
 * through GL and the same moment again in software (a frame of 0 s). The GL frame must
 * equal the software frame within 2 per channel on 99.5 % of its pixels, and be off by
 * more than 16 on no more than one pixel in 100 000: a GPU snaps vertices to a subpixel
 * grid (1/256 pixel on llvmpipe), so a pixel centre that close to an edge may fall on the
 * other side of it than in the software renderer's exact arithmetic. Each moment's draw
 * calls and uploads are printed, and playdock_frame() gives the GL frame itself. A lost
 * context is recovered from in a new context. With the argument "snapshot" it instead takes
 * the AI entry's snapshot of DemoIP once while drawing through GL (the scene drawn into a
 * framebuffer object and read back into the PNG file) and once in software, into
 * gles-snapshot/gles/ and gles-snapshot/software/, for png_near to compare. Run in the
 * workspace (the folder holding DemoIP). */
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "host_support.h"
#include "playdock/playdock.h"

enum { kWidth = 1334, kHeight = 750 };

/* A moment of a launch: its name, the time of the frame drawn both ways, and an optional
 * tap (view pixels) or host command before it. */
typedef struct Moment {
    const char* name;
    double seconds;
    double tapAt;
    float tapX, tapY;
    double commandAt;
    const char* commandKey;
    const char* commandParams;
    int withAIEntry;
} Moment;

static const Moment kMoments[] = {
    {"main scene with Pip mid-animation", 1.5, -1, 0, 0, -1, NULL, NULL, 0},
    {"main scene fading out", 1.2, 1.0, 927, 415, -1, NULL, NULL, 0},
    {"night scene fading in", 1.5, 1.0, 927, 415, -1, NULL, NULL, 0},
    {"coin reward mid-flight", 2.0, -1, 0, 0, 0.9, "report_response",
     "{\"cocosId\":\"demo-ip\",\"rewardGoldNum\":10,\"totalGoldNum\":100}", 0},
};

/* The AI entry's snapshot: DemoIP with the entry shown, once it has appeared (after 5 s),
 * tapped at its centre (view pixels: 112 pixels square, its bottom right corner 35 pixels
 * from the right edge and 455 above the bottom). */
static const Moment kSnapshotMoment = {"AI entry snapshot", 5.5, -1, 0, 0, -1, NULL, NULL, 1};
static const float kAIEntryX = kWidth - 35 - 56;
static const float kAIEntryY = kHeight - 455 - 56;

/* The EGL objects of the current context. */
typedef struct Egl {
    EGLDisplay display;
    EGLContext context;
    EGLSurface surface;
} Egl;

/* Makes a GL ES 2.0 context with a pbuffer of the frame size current; 0 when it cannot. */
static int openEgl(Egl* egl) {
    PFNEGLGETPLATFORMDISPLAYEXTPROC getPlatformDisplay =
        (PFNEGLGETPLATFORMDISPLAYEXTPROC)eglGetProcAddress("eglGetPlatformDisplayEXT");
    if (getPlatformDisplay == NULL) {
        return 0;
    }
    egl->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, NULL);
    if (egl->display == EGL_NO_DISPLAY || !eglInitialize(egl->display, NULL, NULL)) {
        return 0;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES2_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(egl->display, configAttributes, &config, 1, &count) || count != 1) {
        return 0;
    }
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    egl->context = eglCreateContext(egl->display, config, EGL_NO_CONTEXT, contextAttributes);
    const EGLint surfaceAttributes[] = {EGL_WIDTH, kWidth, EGL_HEIGHT, kHeight, EGL_NONE};
    egl->surface = eglCreatePbufferSurface(egl->display, config, surfaceAttributes);
    return egl->context != EGL_NO_CONTEXT && egl->surface != EGL_NO_SURFACE &&
           eglMakeCurrent(egl->display, egl->surface, egl->surface, egl->context);
}

/* Releases the context and its surface (the display stays initialised). */
static void closeEgl(Egl* egl) {
    eglMakeCurrent(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroySurface(egl->display, egl->surface);
    eglDestroyContext(egl->display, egl->context);
}

/* DemoIP's launch configuration, its AI entry shown when asked; NULL when it is missing. */
static const char* demoConfig(int withAIEntry) {
    char* config = readText("DemoIP/config.json");
    if (config == NULL) {
        fprintf(stderr, "gles_frame_test: no DemoIP/config.json in the working folder\n");
        return NULL;
    }
    char* entry = strstr(config, "\"ai_entry_visible\": false");
    if (withAIEntry && entry != NULL) {
        memcpy(entry + strlen("\"ai_entry_visible\": "), "true ", 5);
    }
    return config;
}

/* Starts DemoIP and runs it in software up to the frame before a moment, with its tap and
 * its command; the status of the first failing call. */
static int runUpTo(const Moment* moment) {
    static const char* const searchPaths[] = {"src/", "res/"};
    const char* config = demoConfig(moment->withAIEntry);
    if (config == NULL) {
        return PLAYDOCK_ERROR;
    }
    playdock_set_console_line(dropLine, NULL);
    playdock_set_search_paths(searchPaths, 2);
    playdock_audio_set_output(0);
    int status = playdock_start(kWidth, kHeight);
    if (status == PLAYDOCK_OK) {
        status = playdock_load(config);
    }
    const long frames = (long)(moment->seconds * 30 + 0.5) - 1;
    for (long frame = 0; frame < frames && status == PLAYDOCK_OK; ++frame) {
        const double time = frame / 30.0;
        if (moment->tapAt >= 0 && time <= moment->tapAt && moment->tapAt < time + 1.0 / 30) {
            playdock_touch(PLAYDOCK_TOUCH_BEGAN, 1, moment->tapX, moment->tapY);
            playdock_touch(PLAYDOCK_TOUCH_ENDED, 1, moment->tapX, moment->tapY);
        }
        if (moment->commandAt >= 0 && time <= moment->commandAt &&
            moment->commandAt < time + 1.0 / 30) {
            playdock_command(moment->commandKey, moment->commandParams);
        }
        status = playdock_run_frame(1.0 / 30);
    }
    return status;
}

/* Compares the GL surface with the software frame; 1 when within the tolerance. */
static int framesAgree(const char* name, const unsigned char* gl) {
    playdock_frame_info frame;
    if (playdock_frame(&frame) != PLAYDOCK_OK || frame.width != kWidth || frame.height != kHeight) {
        fprintf(stderr, "%s: no software frame of %d x %d\n", name, kWidth, kHeight);
        return 0;
    }
    long close = 0;
    long far = 0;
    int largest = 0;
    for (int y = 0; y < kHeight; ++y) {
        /* GL rows go bottom up; the frame's rows top down, with straight alpha. Both are
         * compared premultiplied, as they were drawn. */
        const unsigned char* software = frame.pixels + (size_t)(kHeight - 1 - y) * frame.stride;
        const unsigned char* drawn = gl + (size_t)y * kWidth * 4;
        for (int x = 0; x < kWidth; ++x) {
            const unsigned alpha = software[x * 4 + 3];
            int worst = 0;
            for (int channel = 0; channel < 4; ++channel) {
                const unsigned value = software[x * 4 + channel];
                const int expected = channel == 3 ? (int)value : (int)((value * alpha + 127) / 255);
                const int difference = abs(expected - (int)drawn[x * 4 + channel]);
                worst = difference > worst ? difference : worst;
            }
            close += worst <= 2;
            far += worst > 16;
            largest = worst > largest ? worst : largest;
        }
    }
    const double share = (double)close / ((double)kWidth * kHeight);
    printf("%s: %.3f %% of the pixels within 2, %ld off by more than 16, largest difference %d\n",
           name, share * 100, far, largest);
    return share >= 0.995 && far * 100000 <= (long)kWidth * kHeight;
}

/* Whether playdock_frame_premultiplied() gives what GL drew (read back bottom row first)
 * byte for byte, upright. */
static int frameIsGlFrame(const char* name, const unsigned char* gl) {
    playdock_frame_info frame;
    if (playdock_frame_premultiplied(&frame) != PLAYDOCK_OK || frame.width != kWidth ||
        frame.height != kHeight) {
        fprintf(stderr, "%s: playdock_frame gives no GL frame of %d x %d\n", name, kWidth, kHeight);
        return 0;
    }
    for (int y = 0; y < kHeight; ++y) {
        if (memcmp(frame.pixels + (size_t)(kHeight - 1 - y) * frame.stride,
                   gl + (size_t)y * kWidth * 4, (size_t)kWidth * 4) != 0) {
            fprintf(stderr, "%s: playdock_frame's row %d is not the GL frame's\n", name, y);
            return 0;
        }
    }
    return 1;
}

/* Draws the moment's frame through GL, then again in software; 1 when they agree. */
static int checkMoment(const Moment* moment, unsigned char* gl) {
    if (runUpTo(moment) != PLAYDOCK_OK) {
        fprintf(stderr, "%s: the launch failed: %s\n", moment->name, playdock_last_error());
        return 0;
    }
    playdock_set_drawing_backend(PLAYDOCK_DRAWING_GLES);
    int status = playdock_run_frame(1.0 / 30);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, gl);
    playdock_gl_stats stats;
    playdock_gl_frame_stats(&stats);
    printf("%s: %zu draw calls, %zu textures uploaded, %zu held\n", moment->name, stats.draw_calls,
           stats.texture_uploads, stats.textures);
    const int readBack = frameIsGlFrame(moment->name, gl);
    playdock_set_drawing_backend(PLAYDOCK_DRAWING_SOFTWARE);
    if (status == PLAYDOCK_OK) {
        status = playdock_run_frame(0);
    }
    const int agree =
        status == PLAYDOCK_OK && stats.draw_calls > 0 && readBack && framesAgree(moment->name, gl);
    playdock_shutdown();
    return agree;
}

/* A lost context: the frame after it, in a new context, uploads what it needs again and
 * draws the same picture. */
static int checkContextLoss(Egl* egl, unsigned char* gl) {
    const Moment* moment = &kMoments[0];
    if (runUpTo(moment) != PLAYDOCK_OK) {
        return 0;
    }
    playdock_set_drawing_backend(PLAYDOCK_DRAWING_GLES);
    playdock_run_frame(1.0 / 30);
    closeEgl(egl);
    const int reopened = playdock_gl_context_lost() == PLAYDOCK_OK && openEgl(egl);
    playdock_gl_stats stats;
    int status = reopened ? playdock_run_frame(0) : PLAYDOCK_ERROR;
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, gl);
    playdock_gl_frame_stats(&stats);
    playdock_set_drawing_backend(PLAYDOCK_DRAWING_SOFTWARE);
    if (status == PLAYDOCK_OK) {
        status = playdock_run_frame(0);
    }
    const int agree = status == PLAYDOCK_OK && stats.texture_uploads > 0 &&
                      framesAgree("after a lost context", gl);
    playdock_shutdown();
    return agree;
}

/* Takes the AI entry's snapshot of DemoIP into `folder` (created), through GL or in
 * software; 1 when the picture was written. */
static int takeSnapshot(const char* folder, int gles) {
    mkdir("gles-snapshot", 0755);
    mkdir(folder, 0755);
    char picture[256];
    snprintf(picture, sizeof picture, "%s/CocosSnapshot/screenshot.png", folder);
    remove(picture);
    playdock_set_writable_path(folder);
    int status = runUpTo(&kSnapshotMoment);
    if (gles) {
        playdock_set_drawing_backend(PLAYDOCK_DRAWING_GLES);
    }
    if (status == PLAYDOCK_OK) {
        status = playdock_run_frame(1.0 / 30);
    }
    if (status == PLAYDOCK_OK) {
        status = playdock_touch(PLAYDOCK_TOUCH_BEGAN, 1, kAIEntryX, kAIEntryY);
    }
    if (status == PLAYDOCK_OK) {
        status = playdock_touch(PLAYDOCK_TOUCH_ENDED, 1, kAIEntryX, kAIEntryY);
    }
    struct stat file;
    const int waited = stat(picture, &file) != 0;
    if (status == PLAYDOCK_OK) {
        status = playdock_run_frame(1.0 / 30);
    }
    playdock_gl_stats stats;
    playdock_gl_frame_stats(&stats);
    if (gles) {
        printf("AI entry snapshot: %zu draw calls (the snapshot's pass and the scene)\n",
               stats.draw_calls);
    }
    playdock_shutdown();
    const int written = status == PLAYDOCK_OK && stat(picture, &file) == 0;
    printf("AI entry snapshot %s: %s%s\n", gles ? "through GL" : "in software",
           written ? "written to " : "not written: ", written ? picture : playdock_last_error());
    if (gles && !waited) {
        fprintf(stderr, "the snapshot was written before the GL frame that draws it\n");
    }
    return written && (!gles || waited);
}

int main(int argc, char** argv) {
    Egl egl;
    if (!openEgl(&egl)) {
        printf("gles_frame_test: no EGL display with GL ES 2.0 here; skipped\n");
        return 77;
    }
    if (argc == 2 && strcmp(argv[1], "snapshot") == 0) {
        const int taken =
            takeSnapshot("gles-snapshot/gles", 1) && takeSnapshot("gles-snapshot/software", 0);
        closeEgl(&egl);
        return taken ? 0 : 1;
    }
    unsigned char* gl = malloc((size_t)kWidth * kHeight * 4);
    if (gl == NULL) {
        return 1;
    }
    int failures = 0;
    for (size_t i = 0; i < sizeof kMoments / sizeof kMoments[0]; ++i) {
        failures += !checkMoment(&kMoments[i], gl);
    }
    failures += !checkContextLoss(&egl, gl);
    if (playdock_set_drawing_backend(7) != PLAYDOCK_INVALID_ARGUMENT ||
        playdock_gl_frame_stats(NULL) != PLAYDOCK_INVALID_ARGUMENT) {
        fprintf(stderr, "an unknown drawing backend or a missing stats record was accepted\n");
        ++failures;
    }
    free(gl);
    closeEgl(&egl);
    /* The display is not terminated: that would unload Mesa's driver, whose allocations a
     * leak checker then finds in a library that is gone. */
    return failures == 0 ? 0 : 1;
}
