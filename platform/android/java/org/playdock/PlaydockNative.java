// playdock's Android entry points: the native methods that a host's engine view calls to
// start the framework, launch and tear down game modules, pass host commands and
// life-cycle notices, run and read frames, and forward touches and keys. Loading the
// native library (System.loadLibrary("playdock_android")) registers them.
package org.playdock;

import java.nio.ByteBuffer;

/**
 * The native entry points of playdock on Android. Every method but the texts and
 * {@link #frameBuffer} returns one of the status codes below; {@link #lastError} says what
 * went wrong.
 *
 * <p>Threads: the engine runs on the thread whose {@link #start} succeeded (a
 * GLSurfaceView's render thread, say), and every call the framework makes into the host's
 * {@link HostInterface} happens there. The direct methods must be called on that thread;
 * from any other they return {@link #WRONG_THREAD} and do nothing. The {@code post}
 * methods ({@link #postCommand}, {@link #postCommandJson}, {@link #postTouch},
 * {@link #postKey}, {@link #postNotice}) may be called from any thread, the UI thread
 * included: they queue the call and return at once, and the engine's thread runs the queue
 * in order at the start of its next {@link #runFrame}.
 *
 * <p>Re-entrancy: from inside a call into the host the host may send commands and
 * life-cycle notices and read the frame; start, shutdown, load, clean, reload, runFrame,
 * resize, touch and key return {@link #REENTRANT_CALL} there.
 */
public final class PlaydockNative {
    /** The call succeeded. */
    public static final int OK = 0;
    /** An error ended the call; lastError() tells which. */
    public static final int ERROR = 1;
    /** An argument is out of range; nothing was done. */
    public static final int INVALID_ARGUMENT = 2;
    /** The engine is not running: start() has not run, or shutdown() ran since. */
    public static final int NOT_STARTED = 3;
    /** load(): the launch configuration is not a JSON object, or names no mainScript. */
    public static final int MALFORMED_CONFIGURATION = 4;
    /** load(): the game module the configuration names is not found. */
    public static final int GAME_MODULE_MISSING = 5;
    /** load(): the game module was found but failed while it was created. */
    public static final int GAME_MODULE_FAILED = 6;
    /** The call is not allowed from inside a call the framework made into the host. */
    public static final int REENTRANT_CALL = 7;
    /** frame(): no frame has been drawn since the start or the last resize. */
    public static final int NO_FRAME = 8;
    /** A direct method was called on another thread than the engine's; nothing was done. */
    public static final int WRONG_THREAD = 9;
    /** A post method found the queue full; nothing was queued, post again after a frame. */
    public static final int QUEUE_FULL = 10;

    /** A touch begins, for touch() and postTouch(). */
    public static final int TOUCH_BEGAN = 0;
    /** A touch moves. */
    public static final int TOUCH_MOVED = 1;
    /** A touch ends. */
    public static final int TOUCH_ENDED = 2;
    /** A touch is cancelled (the system took it). */
    public static final int TOUCH_CANCELLED = 3;

    /** The device's back button (KeyEvent.KEYCODE_BACK), for key() and postKey(). */
    public static final int KEY_BACK = 1;
    /** The menu key. */
    public static final int KEY_MENU = 2;
    /** The escape key. */
    public static final int KEY_ESCAPE = 3;
    /** The enter key. */
    public static final int KEY_ENTER = 4;
    /** The space bar. */
    public static final int KEY_SPACE = 5;
    /** The backspace key. */
    public static final int KEY_BACKSPACE = 6;
    /** The left arrow. */
    public static final int KEY_LEFT = 7;
    /** The right arrow. */
    public static final int KEY_RIGHT = 8;
    /** The up arrow. */
    public static final int KEY_UP = 9;
    /** The down arrow. */
    public static final int KEY_DOWN = 10;

    /** The app went to the background, for postNotice() (as enterBackground()). */
    public static final int NOTICE_ENTER_BACKGROUND = 0;
    /** The app came back to the foreground (as enterForeground()). */
    public static final int NOTICE_ENTER_FOREGROUND = 1;
    /** The host leaves the game view (as exit()). */
    public static final int NOTICE_EXIT = 2;

    /** Draws in software; frames are read with frame() (setDrawingBackend, the default). */
    public static final int DRAWING_SOFTWARE = 0;
    /** Draws with OpenGL ES 2.0 into the current EGL context (setDrawingBackend). */
    public static final int DRAWING_GLES = 1;

    /** The entry of the long[] of frame() and frameBuffer() that receives the width. */
    public static final int FRAME_WIDTH = 0;
    /** The entry that receives the height. */
    public static final int FRAME_HEIGHT = 1;
    /** The entry that receives the frame number (frames since the start, from 1). */
    public static final int FRAME_NUMBER = 2;

    /** Told about each call into the host's Java code that failed. */
    public interface CallFailureListener {
        /**
         * A static method could not be called, or threw.
         *
         * @param className the class, in slash form
         * @param methodName the static method
         * @param signature its JNI signature
         * @param error what was thrown (a NoClassDefFoundError for a missing class, a
         *     NoSuchMethodError for a missing method, the method's own exception), or null
         *     when the call could not be made
         */
        void javaCallFailed(String className, String methodName, String signature, Throwable error);
    }

    private static volatile CallFailureListener callFailureListener;

    private PlaydockNative() {}

    /**
     * Installs the listener for failed calls.
     *
     * @param listener the listener; null restores the default (a line on standard error)
     */
    public static void setCallFailureListener(CallFailureListener listener) {
        callFailureListener = listener;
    }

    // Called by the native route for each failed call.
    private static void reportJavaCallFailure(
        String className, String methodName, String signature, Throwable error) {
        CallFailureListener listener = callFailureListener;
        if (listener != null) {
            listener.javaCallFailed(className, methodName, signature, error);
            return;
        }
        System.err.println(
            "playdock: the Java call " + className + "." + methodName + signature + " failed");
        if (error != null) {
            error.printStackTrace();
        }
    }

    /**
     * The folder where the framework may write.
     *
     * @param path the folder; null or "" restores the default
     * @return a status code
     */
    public static native int setWritablePath(String path);

    /**
     * Whether each frame is drawn (the default) or skipped, for a host that shows none.
     *
     * @param enabled true to draw
     * @return a status code
     */
    public static native int setDrawing(boolean enabled);

    /**
     * Who draws the frames: DRAWING_SOFTWARE (the default; read them with frame()) or
     * DRAWING_GLES, which draws each runFrame() into the framebuffer of the EGL context
     * the view made current on the engine's thread (a GLSurfaceView's renderer thread).
     *
     * @param backend DRAWING_SOFTWARE or DRAWING_GLES
     * @return a status code; INVALID_ARGUMENT for any other number
     */
    public static native int setDrawingBackend(int backend);

    /**
     * The EGL context is gone (the GLSurfaceView was paused): the framework forgets its GL
     * objects, and the next frame in the new context makes and uploads them again.
     *
     * @return a status code
     */
    public static native int glContextLost();

    /**
     * Starts the engine with a view of the frame size in device pixels, on the Android
     * route: the framework's commands go to the host's interface class. The calling thread
     * becomes the engine's thread. While the engine runs a second call does nothing.
     *
     * @param frameWidth the view's width in device pixels
     * @param frameHeight the view's height in device pixels
     * @return a status code
     */
    public static native int start(int frameWidth, int frameHeight);

    /**
     * Stops the engine completely and drops the calls still queued; start() may then begin
     * again from nothing, on any thread.
     *
     * @return a status code
     */
    public static native int shutdown();

    /**
     * The view's new size in device pixels.
     *
     * @param frameWidth the new width
     * @param frameHeight the new height
     * @return a status code
     */
    public static native int resize(int frameWidth, int frameHeight);

    /**
     * Launches the game module of a launch configuration. An error of the launch is also
     * reported to the host, by the crash handler's telemetry.
     *
     * @param configJson the launch configuration's JSON text
     * @return OK, MALFORMED_CONFIGURATION, GAME_MODULE_MISSING, GAME_MODULE_FAILED or ERROR
     */
    public static native int load(String configJson);

    /**
     * Tears the running game down.
     *
     * @return a status code
     */
    public static native int clean();

    /**
     * Does nothing.
     *
     * @return a status code
     */
    public static native int reload();

    /**
     * A host command.
     *
     * @param key the command key
     * @param params its parameter text, or null for none
     * @return a status code
     */
    public static native int command(String key, String params);

    /**
     * A host command as JSON.
     *
     * @param json the JSON text of an object with "keyStr" and "dataStr"
     * @return a status code
     */
    public static native int commandJson(String json);

    /**
     * The app went to the background.
     *
     * @return a status code
     */
    public static native int enterBackground();

    /**
     * The app came back to the foreground.
     *
     * @return a status code
     */
    public static native int enterForeground();

    /**
     * The host leaves the game view.
     *
     * @return a status code
     */
    public static native int exit();

    /**
     * Runs the calls posted since the last frame, in order, then advances the engine by one
     * frame and, unless drawing is off, draws it.
     *
     * @param dt the frame's time in seconds
     * @return a status code
     */
    public static native int runFrame(double dt);

    /**
     * Copies the last drawn frame.
     *
     * @param info a long[3] that receives width, height and frame number (see FRAME_WIDTH)
     * @param pixels when not null, receives width * height * 4 bytes: R, G, B, A (not
     *     premultiplied), the top row first, rows without padding
     * @return OK; NO_FRAME when none was drawn; INVALID_ARGUMENT when info is too short or
     *     pixels too small
     */
    public static native int frame(long[] info, byte[] pixels);

    /**
     * The last drawn frame without a copy: a read-only direct buffer over the frame's
     * pixels, width * height * 4 bytes, R, G, B, A, the top row first, rows without padding.
     * With premultiplied true the colours are premultiplied by alpha, as
     * Bitmap.copyPixelsFromBuffer expects of an ARGB_8888 bitmap; else straight. The buffer
     * is valid until the next runFrame, resize or shutdown: read it before then, on the
     * engine's thread, and never after.
     *
     * @param info a long[3] that receives width, height and frame number (see FRAME_WIDTH)
     * @param premultiplied whether the colours come premultiplied by alpha
     * @return the pixels, or null (lastError() says why: no frame drawn yet, a short info
     *     array, another thread than the engine's)
     */
    public static ByteBuffer frameBuffer(long[] info, boolean premultiplied) {
        ByteBuffer pixels = framePixels(info, premultiplied);
        return pixels == null ? null : pixels.asReadOnlyBuffer();
    }

    private static native ByteBuffer framePixels(long[] info, boolean premultiplied);

    /**
     * A touch in view coordinates (device pixels, origin at the top left).
     *
     * @param phase TOUCH_BEGAN, TOUCH_MOVED, TOUCH_ENDED or TOUCH_CANCELLED
     * @param touchId the pointer's id
     * @param x the horizontal position
     * @param y the vertical position, downwards
     * @return a status code
     */
    public static native int touch(int phase, int touchId, float x, float y);

    /**
     * A key pressed or released; the back key acts on its release.
     *
     * @param key one of the KEY_ codes
     * @param pressed true when pressed, false when released
     * @return a status code
     */
    public static native int key(int key, boolean pressed);

    /**
     * command(), posted from any thread: runs at the start of the next frame.
     *
     * @param key the command key
     * @param params its parameter text, or null for none
     * @return OK when queued, QUEUE_FULL, NOT_STARTED
     */
    public static native int postCommand(String key, String params);

    /**
     * commandJson(), posted from any thread.
     *
     * @param json the JSON text of an object with "keyStr" and "dataStr"
     * @return OK when queued, QUEUE_FULL, NOT_STARTED
     */
    public static native int postCommandJson(String json);

    /**
     * touch(), posted from any thread (a View's onTouchEvent on the UI thread).
     *
     * @param phase TOUCH_BEGAN, TOUCH_MOVED, TOUCH_ENDED or TOUCH_CANCELLED
     * @param touchId the pointer's id
     * @param x the horizontal position
     * @param y the vertical position, downwards
     * @return OK when queued, INVALID_ARGUMENT, QUEUE_FULL, NOT_STARTED
     */
    public static native int postTouch(int phase, int touchId, float x, float y);

    /**
     * key(), posted from any thread (an Activity's onBackPressed, say).
     *
     * @param key one of the KEY_ codes
     * @param pressed true when pressed, false when released
     * @return OK when queued, INVALID_ARGUMENT, QUEUE_FULL, NOT_STARTED
     */
    public static native int postKey(int key, boolean pressed);

    /**
     * A life-cycle notice, posted from any thread (an Activity's onPause and onResume).
     *
     * @param notice NOTICE_ENTER_BACKGROUND, NOTICE_ENTER_FOREGROUND or NOTICE_EXIT
     * @return OK when queued, INVALID_ARGUMENT, QUEUE_FULL, NOT_STARTED
     */
    public static native int postNotice(int notice);

    /**
     * The message of the calling thread's last call that did not return OK.
     *
     * @return the message; "" after a call that returned OK
     */
    public static native String lastError();

    /**
     * A short English text for a status code.
     *
     * @param status a status code
     * @return its text
     */
    public static native String statusText(int status);

    /**
     * The version of the native library.
     *
     * @return the version, e.g. "1.1.0"
     */
    public static native String version();

    /**
     * The GNU build id of libplaydock.so, which names the build whose debug information
     * symbolises a crash report's frames; log it with the version at start.
     *
     * @return the id as lowercase hex, or "" when the library has none
     */
    public static native String buildId();
}
