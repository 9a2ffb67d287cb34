/* playdock's host interface: the plain C functions through which a host app (its Android
 * or iOS glue, the desktop runner, a test host) embeds the framework.
 *
 * A host installs its callbacks (the Java static call, the Objective-C class call, the
 * console line), tells the framework its writable folder and target platform, starts the
 * engine with playdock_start(), then drives it: launches (playdock_load), host commands
 * and life-cycle notices, frames (playdock_run_frame), touches and keys, and reads each
 * drawn frame with playdock_frame(). playdock_shutdown() stops everything; playdock_start()
 * may then begin again from nothing.
 *
 * Strings are UTF-8 and NUL-terminated; NULL is accepted wherever a string is and means
 * "absent" (an empty text for the launch configuration). Strings passed in stay owned by
 * the caller and are copied before the call returns; strings handed to the host's
 * callbacks are valid only during the callback. Every function that can fail returns a
 * playdock_status; the message of the last failure is playdock_last_error(). No exception
 * and no crash crosses this interface, whatever the input.
 *
 * Threads: the engine runs on one thread, the one whose playdock_start() succeeded (until
 * playdock_shutdown()); every callback is made on it. A call from any other thread returns
 * PLAYDOCK_WRONG_THREAD, with that thread's last error saying why, and changes nothing;
 * so does a call before the start while another thread is inside playdock. The
 * exceptions are playdock_version(), playdock_version_number(), playdock_status_text(),
 * playdock_last_error() (each thread has its own last error) and the playdock_post_*
 * calls, which any thread may make at any time: they queue a command, a touch, a key or a
 * life-cycle notice, and the engine's thread runs the queue, in order, at the start of its
 * next playdock_run_frame(). A host whose touches, keys and notices arrive on a UI thread
 * while another thread runs the frames (Android's GLSurfaceView, an iOS display link on a
 * thread of its own) posts them.
 *
 * Re-entrancy: a callback may call back into playdock, as JNI hosts do when they answer a
 * command at once. From inside a callback a host may send commands and life-cycle notices
 * (playdock_command, playdock_command_json, playdock_enter_background,
 * playdock_enter_foreground, playdock_exit), install callbacks, change the settings, read
 * the last frame, the version and the last error; these run to their end before the
 * callback's own call goes on. The calls that start, stop, launch, tear down or advance the
 * engine (playdock_start, playdock_shutdown, playdock_load, playdock_clean, playdock_reload,
 * playdock_run_frame, playdock_touch, playdock_key, playdock_resize) would pull the scene
 * out from under the callback's caller; there they return PLAYDOCK_REENTRANT_CALL and do
 * nothing.
 *
 * The framework's own names for the host entries are given beside each function; the
 * aliases at the end export them under those names for hosts that bind by name.
 */
#ifndef PLAYDOCK_PLAYDOCK_H
#define PLAYDOCK_PLAYDOCK_H

#include <stddef.h>
#include <stdint.h>

/* How the functions are declared; define it before including this header to override
 * (for instance to empty when linking the framework statically into a program). */
#ifndef PLAYDOCK_API
#if defined(__GNUC__) || defined(__clang__)
#define PLAYDOCK_API __attribute__((visibility("default")))
#else
#define PLAYDOCK_API
#endif
#endif

/* The version of this interface. The major number changes when a host must be rebuilt
 * (it is the shared library's SONAME version), the minor number when functions are added. */
#define PLAYDOCK_VERSION_MAJOR 1
#define PLAYDOCK_VERSION_MINOR 1
#define PLAYDOCK_VERSION_PATCH 0
#define PLAYDOCK_VERSION "1.1.0"
/* MAJOR * 10000 + MINOR * 100 + PATCH. */
#define PLAYDOCK_VERSION_NUMBER 10100

#ifdef __cplusplus
extern "C" {
#endif

/* Results of the functions. The numbers are fixed. */
typedef enum playdock_status {
    PLAYDOCK_OK = 0,
    /* An error ended the call; playdock_last_error() tells which. */
    PLAYDOCK_ERROR = 1,
    /* An argument is out of range (an unknown platform or key, a frame size that is not
     * positive, a NULL where a result is to be written). Nothing was done. */
    PLAYDOCK_INVALID_ARGUMENT = 2,
    /* The engine is not running: playdock_start() has not been called, or
     * playdock_shutdown() was called since. */
    PLAYDOCK_NOT_STARTED = 3,
    /* playdock_load(): the launch configuration is not a JSON object, or names no
     * mainScript. */
    PLAYDOCK_MALFORMED_CONFIGURATION = 4,
    /* playdock_load(): the game module the configuration names is not found. */
    PLAYDOCK_GAME_MODULE_MISSING = 5,
    /* playdock_load(): the game module was found but failed while it was created (it
     * threw, holds no game manager, or a module it needs is missing). */
    PLAYDOCK_GAME_MODULE_FAILED = 6,
    /* The call is not allowed from inside a callback (see Re-entrancy above). */
    PLAYDOCK_REENTRANT_CALL = 7,
    /* playdock_frame(): no frame has been drawn since the start or the last resize. */
    PLAYDOCK_NO_FRAME = 8,
    /* The call came from another thread than the engine's (see Threads above). Nothing was
     * done. */
    PLAYDOCK_WRONG_THREAD = 9,
    /* playdock_post_*(): the queue of posted calls is full (PLAYDOCK_POST_QUEUE_CALLS calls
     * or PLAYDOCK_POST_QUEUE_BYTES bytes of text wait for the next frame). Nothing was
     * queued; the call may be posted again after a frame. */
    PLAYDOCK_QUEUE_FULL = 10
} playdock_status;

/* The target platform, which chooses how commands reach the host. */
typedef enum playdock_platform {
    PLAYDOCK_PLATFORM_DESKTOP = 0,
    PLAYDOCK_PLATFORM_ANDROID = 1,
    PLAYDOCK_PLATFORM_IPHONE = 2,
    PLAYDOCK_PLATFORM_IPAD = 3,
    PLAYDOCK_PLATFORM_OTHER = 4
} playdock_platform;

/* Phases of a touch, for playdock_touch(). Enumerated arguments cross this interface as
 * int, so that any number a host passes is checked rather than assumed. */
typedef enum playdock_touch_phase {
    PLAYDOCK_TOUCH_BEGAN = 0,
    PLAYDOCK_TOUCH_MOVED = 1,
    PLAYDOCK_TOUCH_ENDED = 2,
    PLAYDOCK_TOUCH_CANCELLED = 3
} playdock_touch_phase;

/* Keys and device buttons, for playdock_key(). */
typedef enum playdock_key_code {
    /* The device's back button (Android's KEYCODE_BACK). */
    PLAYDOCK_KEY_BACK = 1,
    PLAYDOCK_KEY_MENU = 2,
    PLAYDOCK_KEY_ESCAPE = 3,
    PLAYDOCK_KEY_ENTER = 4,
    PLAYDOCK_KEY_SPACE = 5,
    PLAYDOCK_KEY_BACKSPACE = 6,
    PLAYDOCK_KEY_LEFT = 7,
    PLAYDOCK_KEY_RIGHT = 8,
    PLAYDOCK_KEY_UP = 9,
    PLAYDOCK_KEY_DOWN = 10
} playdock_key_code;

/* A drawn frame, as playdock_frame() describes it. */
typedef struct playdock_frame_info {
    /* Size in pixels: the visible part of the game's design area, one pixel per unit. */
    int width;
    int height;
    /* Bytes from the start of one row to the start of the next. */
    int stride;
    /* width * height pixels of four bytes, R, G, B, A in this order, not premultiplied,
     * the top row first. Owned by playdock; valid until the next call of
     * playdock_run_frame(), playdock_resize() or playdock_shutdown(). */
    const unsigned char* pixels;
    /* The number of the frame that drew it (frames run since the start, counting from 1). */
    uint64_t frame_number;
} playdock_frame_info;

/* The version of the library the host runs with: PLAYDOCK_VERSION and
 * PLAYDOCK_VERSION_NUMBER as the library was built. A host may compare them with the
 * macros it was compiled with. */
PLAYDOCK_API const char* playdock_version(void);
PLAYDOCK_API int playdock_version_number(void);

/* The GNU build id of the library that holds this interface (libplaydock.so), as
 * lowercase hex; "" when it was linked without one. It names the build whose debug
 * information symbolises a crash report's frames; playdock_start() also writes it to the
 * error stream once per process, with the version and the library's file. Static, never
 * NULL; any thread. */
PLAYDOCK_API const char* playdock_build_id(void);

/* A short English text for a status ("ok", "malformed launch configuration", ...); a
 * text for unknown numbers too. Static, never NULL. */
PLAYDOCK_API const char* playdock_status_text(int status);

/* The message of the calling thread's last call that did not return PLAYDOCK_OK; "" after
 * a call that did. Valid until that thread's next call into this interface. */
PLAYDOCK_API const char* playdock_last_error(void);

/* ---- Callbacks ---------------------------------------------------------------------- */

/* What a host method gives back, filled by the host's callback through the setters. */
typedef struct playdock_host_result playdock_host_result;

/* The method returned a text (a Java String; on iOS a string value). Copied. */
PLAYDOCK_API void playdock_host_result_set_text(playdock_host_result* result, const char* text);
/* The method returned a number (a Java primitive or boolean as 1 or 0; an iOS number). */
PLAYDOCK_API void playdock_host_result_set_number(playdock_host_result* result, double number);
/* The iOS method returned a value of any kind, as JSON text (a dictionary, a list...).
 * Text that is not JSON is taken as a plain text value. Copied. */
PLAYDOCK_API void playdock_host_result_set_json(playdock_host_result* result, const char* json);

/* Calls a static Java method whose parameters are all java.lang.String. class_name comes
 * in slash ("a/b/C") or dot ("a.b.C") form, signature is the JNI signature. Returns
 * nonzero when the call succeeded, 0 when it failed (a missing class or method, a Java
 * exception). */
typedef int (*playdock_java_static_call_fn)(void* user_data, const char* class_name,
                                            const char* method_name, const char* signature,
                                            const char* const* args, size_t arg_count,
                                            playdock_host_result* result);

/* Calls an Objective-C class method with one dictionary argument, given as the JSON text
 * of an object, or NULL for a method without argument. Returns nonzero on success. */
typedef int (*playdock_objc_class_call_fn)(void* user_data, const char* class_name,
                                           const char* method_name, const char* dictionary_json,
                                           playdock_host_result* result);

/* Receives one console line (without its newline). */
typedef void (*playdock_console_line_fn)(void* user_data, const char* line);

/* Install (or, with NULL, remove) the host's callbacks; allowed before playdock_start().
 * Without a Java or Objective-C callback every call on that route fails, as a missing
 * class would; without a console callback lines go to standard output. */
PLAYDOCK_API playdock_status playdock_set_java_static_call(playdock_java_static_call_fn call,
                                                           void* user_data);
PLAYDOCK_API playdock_status playdock_set_objc_class_call(playdock_objc_class_call_fn call,
                                                          void* user_data);
PLAYDOCK_API playdock_status playdock_set_console_line(playdock_console_line_fn line,
                                                       void* user_data);

/* ---- Settings ----------------------------------------------------------------------- */

/* The folder where the framework may write (ending with "/" or not); NULL or "" restores
 * the default. */
PLAYDOCK_API playdock_status playdock_set_writable_path(const char* path);
/* The folders where resources and game packages are looked for, in order (relative ones
 * are taken from the working folder); count 0 empties the list. A launch configuration
 * with "common" replaces them with its own. Each NULL entry is skipped. */
PLAYDOCK_API playdock_status playdock_set_search_paths(const char* const* paths, size_t count);
/* The target platform (a playdock_platform value), read at every call that takes a
 * platform route. */
PLAYDOCK_API playdock_status playdock_set_target_platform(int platform);
/* Whether each frame is drawn (nonzero, the default) or skipped (0), for a host that does
 * not show the frames. While drawing is off, playdock_frame() keeps the last drawn frame. */
PLAYDOCK_API playdock_status playdock_set_drawing(int enabled);

/* ---- Engine ------------------------------------------------------------------------- */

/* Starts the engine: a view of the frame size in device pixels, then the entry script
 * (settings, bridge, crash handler, view set-up). While the engine runs a second call
 * returns PLAYDOCK_OK and does nothing. */
PLAYDOCK_API playdock_status playdock_start(int frame_width, int frame_height);

/* Stops the engine completely: the running game is cleaned up, then every scene, module,
 * cache, setting and callback of the framework and the engine is dropped, as if the
 * process had just begun (the callbacks, writable path, target platform and drawing
 * switch are back to their defaults; game package plugins stay loaded). Afterwards only
 * playdock_start() and the setters do anything. PLAYDOCK_OK also when nothing ran. */
PLAYDOCK_API playdock_status playdock_shutdown(void);

/* The view's new frame size in device pixels (a rotation, a split screen): the game's
 * design resolution is fitted again and the next frame is drawn at the new size. */
PLAYDOCK_API playdock_status playdock_resize(int frame_width, int frame_height);

/* Advances the engine by one frame of dt seconds (not finite or negative: 0; at most an
 * hour) and, unless drawing is off, draws it. An error that escapes the frame goes to the
 * crash handler and returns PLAYDOCK_ERROR. */
PLAYDOCK_API playdock_status playdock_run_frame(double dt);

/* The last drawn frame (see playdock_frame_info); PLAYDOCK_NO_FRAME, with *frame zeroed,
 * when none was drawn since the start or the last resize. */
PLAYDOCK_API playdock_status playdock_frame(playdock_frame_info* frame);

/* playdock_frame() with the colours premultiplied by alpha (R * A / 255, ...), as
 * Android's Bitmap.copyPixelsFromBuffer and Core Graphics' premultiplied-last images take
 * them. These are the engine's own pixels, handed over without a copy on little-endian
 * machines; they stay valid as long as those of playdock_frame() and must not be written. */
PLAYDOCK_API playdock_status playdock_frame_premultiplied(playdock_frame_info* frame);

/* A touch (phase: a playdock_touch_phase value) in view coordinates: device pixels, the
 * origin at the top left. */
PLAYDOCK_API playdock_status playdock_touch(int phase, int touch_id, float x, float y);

/* A key (a playdock_key_code value) pressed (nonzero) or released (0), delivered to the
 * keyboard listeners of the game. */
PLAYDOCK_API playdock_status playdock_key(int key, int pressed);

/* ---- Launches (`load`, `clean`, `reload`) ------------------------------------------- */

/* `load`: launches the game module of a launch configuration (JSON text), after cleaning
 * up the running one. The status tells how the launch ended: PLAYDOCK_OK,
 * PLAYDOCK_MALFORMED_CONFIGURATION, PLAYDOCK_GAME_MODULE_MISSING,
 * PLAYDOCK_GAME_MODULE_FAILED, or PLAYDOCK_ERROR for any other failure. On Android the
 * crash handler has then also reported the error to the host, as that platform expects;
 * elsewhere the error is the caller's to handle. */
PLAYDOCK_API playdock_status playdock_load(const char* config_json);
/* `clean`: tears the running game down and forgets every loaded module. */
PLAYDOCK_API playdock_status playdock_clean(void);
/* `reload`: does nothing. */
PLAYDOCK_API playdock_status playdock_reload(void);

/* ---- Host commands and life-cycle notices ------------------------------------------- */

/* `handleCommand` (the iOS route): a host command key with its parameter text (NULL for
 * none). */
PLAYDOCK_API playdock_status playdock_command(const char* key, const char* params);
/* `NCLMessage` (the Android route): a host command as the JSON text of an object with
 * "keyStr" and "dataStr". */
PLAYDOCK_API playdock_status playdock_command_json(const char* json);
/* A message to the message center: runs the handler of the key ("isPaused", "load",
 * "network_response", "image_download_callback", "mirel_debug_log"), then raises the
 * custom event of the key with the text. A host command of one of these keys through
 * playdock_command or playdock_command_json reaches the same handler. When `value` is not
 * NULL it receives the handler's value as text ("true"/"false" for "isPaused"), or NULL
 * when the handler gives none; the text is valid until the next call into this
 * interface. */
PLAYDOCK_API playdock_status playdock_send_message(const char* key, const char* text,
                                                   const char** value);
/* `NCLEnterBackground`: the app went to the background. */
PLAYDOCK_API playdock_status playdock_enter_background(void);
/* `NCLEnterForeground`: the app came back to the foreground. */
PLAYDOCK_API playdock_status playdock_enter_foreground(void);
/* `NCLExitCocos`: the host leaves the game view. */
PLAYDOCK_API playdock_status playdock_exit(void);

/* ---- From any thread: posted calls ------------------------------------------------- */

/* Each playdock_post_* call checks its arguments, copies them into the queue of posted calls
 * and returns at once, from any thread, never waiting for the engine. The engine's thread
 * runs the queued calls in the order they were posted, at the start of its next
 * playdock_run_frame() and before the frame advances, exactly as the direct call of the same
 * name would run there (a failure goes to the crash handler as it would). A call posted from
 * inside a callback runs at the frame after. PLAYDOCK_NOT_STARTED while the engine is not
 * running; a shutdown drops the calls still queued. */

/* The most calls, and the most bytes of their texts, that the queue holds. */
#define PLAYDOCK_POST_QUEUE_CALLS 4096
#define PLAYDOCK_POST_QUEUE_BYTES (16 * 1024 * 1024)

/* Life-cycle notices, for playdock_post_notice(). */
typedef enum playdock_notice {
    PLAYDOCK_NOTICE_ENTER_BACKGROUND = 0, /* playdock_enter_background() */
    PLAYDOCK_NOTICE_ENTER_FOREGROUND = 1, /* playdock_enter_foreground() */
    PLAYDOCK_NOTICE_EXIT = 2              /* playdock_exit() */
} playdock_notice;

/* playdock_command(), posted. */
PLAYDOCK_API playdock_status playdock_post_command(const char* key, const char* params);
/* playdock_command_json(), posted. */
PLAYDOCK_API playdock_status playdock_post_command_json(const char* json);
/* playdock_touch(), posted; PLAYDOCK_INVALID_ARGUMENT at once for an unknown phase or
 * coordinates that are not finite. */
PLAYDOCK_API playdock_status playdock_post_touch(int phase, int touch_id, float x, float y);
/* playdock_key(), posted; PLAYDOCK_INVALID_ARGUMENT at once for an unknown key. */
PLAYDOCK_API playdock_status playdock_post_key(int key, int pressed);
/* A life-cycle notice (a playdock_notice value), posted; PLAYDOCK_INVALID_ARGUMENT at once
 * for an unknown one. */
PLAYDOCK_API playdock_status playdock_post_notice(int notice);

/* ---- The framework's names, for hosts that bind by name ----------------------------- */

/* Each is exactly the function named beside it. */
PLAYDOCK_API playdock_status playdock_handleCommand(const char* key,
                                                    const char* params); /* playdock_command */
PLAYDOCK_API playdock_status playdock_NCLMessage(const char* json);      /* playdock_command_json */
PLAYDOCK_API playdock_status playdock_NCLEnterBackground(void); /* playdock_enter_background */
PLAYDOCK_API playdock_status playdock_NCLEnterForeground(void); /* playdock_enter_foreground */
PLAYDOCK_API playdock_status playdock_NCLExitCocos(void);       /* playdock_exit */

/* ---- The typed-message inspector, for tools ---------------------------------------- */

/* Writes to *json the JSON record of a typed message text: a Base64 envelope, or a whole
 * "receive_message" / "send_message" parameter or command text (a desktop console line
 * too). direction ("source" for what the framework receives, "target" for what it sends),
 * party ("native", "h5", "creator", "server") and inner (the inner message name within a
 * target's package) may be NULL: they are then taken from the text (a Base64 envelope alone
 * is a native source's). Needs the descriptor set "proto/all.pb" in the search paths;
 * PLAYDOCK_ERROR, with the field and byte offset in the last error where the codec tells
 * them, when the text does not decode. The text written stays valid until the next call. */
PLAYDOCK_API playdock_status playdock_message_describe(const char* text, const char* direction,
                                                       const char* party, const char* inner,
                                                       const char** json);
/* Writes to *json the "receive_message" parameter {"type", "payload"} that carries an inner
 * message (its full type name and the JSON text of its value) from the source whose table
 * has the type, or from `source` when not NULL. PLAYDOCK_ERROR, naming the field, when the
 * value does not fit the type. The text written stays valid until the next call. */
PLAYDOCK_API playdock_status playdock_message_encode(const char* type_name,
                                                     const char* message_json, const char* source,
                                                     const char** json);

/* ---- The scene-description preview, for tools ------------------------------------- */

/* Builds the scene description in the file `path` (its folder is the resource folder) as
 * a scene would, makes it the running scene and writes its engine tree as JSON to *json
 * (each node's name, type, position, size, anchor, scale, rotation, opacity, visibility,
 * colour, a label's text and its children). The view takes the visible size width x
 * height, or, with 0 for both, the design resolution of the canvas the loader uses (else
 * it keeps its size); the next playdock_run_frame() draws the scene. PLAYDOCK_INVALID_ARGUMENT
 * for a size out of range; PLAYDOCK_ERROR, with the reason, for a file that cannot be read
 * or a description that fails its checks. The text written stays valid until the next call. */
PLAYDOCK_API playdock_status playdock_scene_preview(const char* path, int width, int height,
                                                    const char** json);

/* ---- Services a host without its own may borrow (the desktop runner plays the host) -- */

/* The calendar clock: the framework reads the current date (seconds since the Unix epoch,
 * fractions allowed) from this callback instead of the system clock, so that a replayed run
 * writes the same dates. NULL restores the system clock. */
typedef double (*playdock_clock_fn)(void* user_data);
PLAYDOCK_API playdock_status playdock_set_clock(playdock_clock_fn clock, void* user_data);

/* Operations of playdock_audio_control(); the *_ALL ones ignore the audio id. */
typedef enum playdock_audio_operation {
    PLAYDOCK_AUDIO_PAUSE = 0,
    PLAYDOCK_AUDIO_RESUME = 1,
    PLAYDOCK_AUDIO_STOP = 2,
    PLAYDOCK_AUDIO_PAUSE_ALL = 3,
    PLAYDOCK_AUDIO_RESUME_ALL = 4,
    PLAYDOCK_AUDIO_STOP_ALL = 5
} playdock_audio_operation;

/* Called once when a sound started with playdock_audio_play() reaches its end (never for
 * a stopped or looping one), from inside playdock_run_frame(), with its id and the path it
 * was started with. */
typedef void (*playdock_audio_finished_fn)(void* user_data, int audio_id, const char* path);
PLAYDOCK_API playdock_status playdock_set_audio_finished(playdock_audio_finished_fn finished,
                                                         void* user_data);
/* Plays a sound file (a full path, or a name found through the search paths) with the
 * engine's audio; its playback time moves with playdock_run_frame(). Writes its id to
 * *audio_id; PLAYDOCK_ERROR when the file cannot be played. */
PLAYDOCK_API playdock_status playdock_audio_play(const char* path, int loop, int* audio_id);
/* The length of a sound file in seconds, written to *seconds; PLAYDOCK_ERROR when the file
 * cannot be decoded. */
PLAYDOCK_API playdock_status playdock_audio_file_duration(const char* path, double* seconds);
/* Pauses, resumes or stops one sound or all of them (operation: a playdock_audio_operation
 * value). An unknown id is no error: nothing happens. */
PLAYDOCK_API playdock_status playdock_audio_control(int audio_id, int operation);
/* Allows (nonzero) or forbids (0) the speaker output; timing and callbacks are the same
 * either way. */
PLAYDOCK_API playdock_status playdock_audio_set_output(int enabled);

/* ---- Drawing threads --------------------------------------------------------------- */

/* The number of threads each frame is drawn with. 1 (the default) draws on the calling
 * thread alone, the choice for a host that minds the battery. 2 to 16 cut each frame into
 * horizontal bands that that many threads draw at once, the calling thread among them: the
 * frame is done sooner, the pixels are the same. The scene, the framework and every
 * callback stay on the calling thread; the other threads only draw. Kept until
 * playdock_shutdown(). PLAYDOCK_INVALID_ARGUMENT (and no change) outside 1 to 16. */
PLAYDOCK_API playdock_status playdock_set_render_threads(int count);

/* ---- Drawing through OpenGL ES ---------------------------------------------------------- */

/* Who draws the frames (playdock_set_drawing_backend). */
typedef enum playdock_drawing_backend {
    /* The software renderer; the host reads each frame with playdock_frame() (the
     * default, kept for headless runs, screenshots and tests). */
    PLAYDOCK_DRAWING_SOFTWARE = 0,
    /* OpenGL ES 2.0: playdock_run_frame() draws into the framebuffer bound in the GL
     * context that the host made current on the calling thread, over the view's visible
     * area (glViewport). Render textures are drawn there too, into framebuffer objects.
     * playdock_frame() reads the frame back from that framebuffer (glReadPixels, once per
     * frame, at the first call after it): its size is the visible area in framebuffer
     * pixels, and it must be called with the context current, before the host swaps the
     * buffers. */
    PLAYDOCK_DRAWING_GLES = 1
} playdock_drawing_backend;

/* What the last frame drawn through OpenGL ES cost (playdock_gl_frame_stats). */
typedef struct playdock_gl_stats {
    /* Draw calls: commands with the same texture, blend and shader share one. */
    size_t draw_calls;
    /* Textures uploaded (each once, and again only when its pixels changed). */
    size_t texture_uploads;
    /* Textures that have a GL copy now. */
    size_t textures;
} playdock_gl_stats;

/* Chooses the drawing backend (a playdock_drawing_backend value). Like the drawing switch,
 * it is back to the software renderer after playdock_shutdown(). */
PLAYDOCK_API playdock_status playdock_set_drawing_backend(int backend);
/* The host's GL context is gone (Android drops its EGL context on pause): every GL object
 * the framework made is forgotten, not deleted, and the scene is left alone; the next
 * frame drawn through OpenGL ES, in whatever context is then current, makes and uploads
 * again what it needs. The GL objects outlive playdock_shutdown(): a host that destroys
 * its context calls this too. */
PLAYDOCK_API playdock_status playdock_gl_context_lost(void);
/* Writes the costs of the last frame drawn through OpenGL ES to *stats (zeros before the
 * first one). */
PLAYDOCK_API playdock_status playdock_gl_frame_stats(playdock_gl_stats* stats);

#ifdef __cplusplus
}
#endif

#endif /* PLAYDOCK_PLAYDOCK_H */
