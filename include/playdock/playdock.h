/* playdock's host interface: the plain C functions that the Android or iOS glue calls.
 *
 * The host installs its callbacks (the Java static call, the Objective-C class call, the
 * console line), tells the framework its writable folder and target platform, starts the
 * engine once with playdock_start(), then drives it: the entry functions (load, clean,
 * reload, commands, life-cycle notices) and the frame pump playdock_main_loop().
 *
 * Every string is UTF-8 and NUL-terminated; NULL is accepted wherever a string is and
 * means "absent" (an empty text for the launch configuration). Strings passed in stay
 * owned by the caller and are copied before the call returns; strings handed to the host's
 * callbacks are valid only during the callback. Every function returns PLAYDOCK_OK or an
 * error code; no exception and no crash crosses this interface, whatever the input. All
 * calls, callbacks included, happen on one thread: the one that calls these functions.
 */
#ifndef PLAYDOCK_PLAYDOCK_H
#define PLAYDOCK_PLAYDOCK_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PLAYDOCK_API __attribute__((visibility("default")))

/* Results of the entry functions. */
typedef enum playdock_status {
    PLAYDOCK_OK = 0,
    /* An error ended the call; playdock_last_error() tells which. */
    PLAYDOCK_ERROR = 1,
    /* An argument is out of range (an unknown platform, a negative frame size). */
    PLAYDOCK_INVALID_ARGUMENT = 2,
    /* The engine has not been started with playdock_start() yet. */
    PLAYDOCK_NOT_STARTED = 3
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
 * nonzero when the call succeeded, 0 when it failed (missing class or method). */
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

/* Install (or, with NULL, remove) the host's callbacks. Without a Java or Objective-C
 * callback every call on that route fails, as a missing class would; without a console
 * callback lines go to standard output. */
PLAYDOCK_API int playdock_set_java_static_call(playdock_java_static_call_fn call, void* user_data);
PLAYDOCK_API int playdock_set_objc_class_call(playdock_objc_class_call_fn call, void* user_data);
PLAYDOCK_API int playdock_set_console_line(playdock_console_line_fn line, void* user_data);

/* The folder where the framework may write (ending with "/" or not); NULL or "" restores
 * the default. */
PLAYDOCK_API int playdock_set_writable_path(const char* path);
/* The target platform (a playdock_platform value), read at every call that takes a
 * platform route. */
PLAYDOCK_API int playdock_set_target_platform(int platform);

/* Starts the engine once: a view of the frame size in device pixels, then the entry
 * script (settings, bridge, crash handler, view set-up). A second call does nothing. */
PLAYDOCK_API int playdock_start(int frame_width, int frame_height);

/* Launches the game module of a launch configuration (JSON text). On Android an error of
 * the launch is reported by the crash handler and the call returns PLAYDOCK_OK; on the
 * other platforms it is returned as PLAYDOCK_ERROR. */
PLAYDOCK_API int playdock_load(const char* config_json);
/* Tears the running game down and forgets every loaded module. */
PLAYDOCK_API int playdock_clean(void);
/* Does nothing. */
PLAYDOCK_API int playdock_reload(void);

/* A host command with its parameter text (iOS). */
PLAYDOCK_API int playdock_handle_command(const char* key, const char* params);
/* A host command as {"keyStr", "dataStr"} JSON text (Android). */
PLAYDOCK_API int playdock_ncl_message(const char* json);
/* A message to the message center: runs the handler of the key ("isPaused", "load",
 * "network_response", "image_download_callback", "mirel_debug_log"), then raises the
 * custom event of the key with the text. A host command of one of these keys through
 * playdock_handle_command or playdock_ncl_message reaches the same handler. When `value`
 * is not NULL it receives the handler's value as text ("true"/"false" for "isPaused"),
 * or NULL when the handler gives none; the text is valid until the next call into this
 * interface. */
PLAYDOCK_API int playdock_send_message(const char* key, const char* text, const char** value);
/* The host's life-cycle notices. */
PLAYDOCK_API int playdock_ncl_enter_background(void);
PLAYDOCK_API int playdock_ncl_enter_foreground(void);
PLAYDOCK_API int playdock_ncl_exit_cocos(void);

/* Advances the engine by one frame of dt seconds. */
PLAYDOCK_API int playdock_main_loop(double dt);
/* A touch (phase: a playdock_touch_phase value) in view coordinates (device pixels,
 * origin at the top left). */
PLAYDOCK_API int playdock_touch(int phase, int touch_id, float x, float y);

/* The message of the last call that returned PLAYDOCK_ERROR (or another error code); ""
 * when there was none. Valid until the next call into this interface. */
PLAYDOCK_API const char* playdock_last_error(void);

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

/* A key (a playdock_key_code value) pressed (nonzero) or released (0), delivered to the
 * keyboard listeners of the game. */
PLAYDOCK_API int playdock_key(int key, int pressed);

/* A drawn frame, as playdock_frame() describes it. */
typedef struct playdock_frame_info {
    /* Size in pixels: the visible part of the game's design area, one pixel per unit. */
    int width;
    int height;
    /* Bytes from the start of one row to the start of the next. */
    int stride;
    /* width * height pixels of four bytes, R, G, B, A in this order, not premultiplied,
     * the top row first. Owned by playdock; valid until the next call of
     * playdock_main_loop(). */
    const unsigned char* pixels;
    /* The number of the frame that drew it (frames drawn since the start, from 1). */
    uint64_t frame_number;
} playdock_frame_info;

/* The last drawn frame; PLAYDOCK_ERROR, with *frame zeroed, when none was drawn yet. */
PLAYDOCK_API int playdock_frame(playdock_frame_info* frame);

/* The typed-message inspector, for tools. playdock_message_describe() writes to *json the
 * JSON record of a typed message text: a Base64 envelope, or a whole "receive_message" /
 * "send_message" parameter or command text. direction ("source" for what the framework
 * receives, "target" for what it sends), party ("native", "h5", "creator", "server") and
 * inner (the inner message name within a target's package) may be NULL: they are then taken
 * from the text (a Base64 envelope alone is a native source's). playdock_message_encode()
 * writes to *json the "receive_message" parameter {"type", "payload"} that carries an inner
 * message (full type name, JSON text of its value) from the source whose table has the
 * type, or from `source` when not NULL. Both need the descriptor set "proto/all.pb" in the
 * search paths; PLAYDOCK_ERROR, with the field and byte offset in the last error where the
 * codec tells them, when the text or the value does not fit. The text written stays valid
 * until the next call into this interface. */
PLAYDOCK_API int playdock_message_describe(const char* text, const char* direction,
                                           const char* party, const char* inner, const char** json);
PLAYDOCK_API int playdock_message_encode(const char* type_name, const char* message_json,
                                         const char* source, const char** json);

/* Services of the engine that a host without its own may borrow; the desktop runner uses
 * them to play the host's part.
 *
 * The calendar clock: the framework reads the current date (seconds since the Unix epoch,
 * fractions allowed) from this callback instead of the system clock, so that a replayed
 * run writes the same dates. NULL restores the system clock. */
typedef double (*playdock_clock_fn)(void* user_data);
PLAYDOCK_API int playdock_set_clock(playdock_clock_fn clock, void* user_data);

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
 * a stopped or looping one), from inside playdock_main_loop(), with its id and the path it
 * was started with. */
typedef void (*playdock_audio_finished_fn)(void* user_data, int audio_id, const char* path);
PLAYDOCK_API int playdock_set_audio_finished(playdock_audio_finished_fn finished, void* user_data);

/* Plays a sound file (a full path, or a name found through the search paths) with the
 * engine's audio; its playback time moves with playdock_main_loop(). Writes its id to
 * *audio_id; PLAYDOCK_ERROR when the file cannot be played. */
PLAYDOCK_API int playdock_audio_play(const char* path, int loop, int* audio_id);
/* The length of a sound file in seconds, written to *seconds; PLAYDOCK_ERROR when the file
 * cannot be decoded. */
PLAYDOCK_API int playdock_audio_file_duration(const char* path, double* seconds);
/* Pauses, resumes or stops one sound or all of them (operation: a playdock_audio_operation
 * value). An unknown id is no error: nothing happens. */
PLAYDOCK_API int playdock_audio_control(int audio_id, int operation);
/* Allows (nonzero) or forbids (0) the speaker output; timing and callbacks are the same
 * either way. */
PLAYDOCK_API int playdock_audio_set_output(int enabled);

#ifdef __cplusplus
}
#endif

#endif /* PLAYDOCK_PLAYDOCK_H */
