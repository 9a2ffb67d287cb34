// playdock's Android entry points: the native methods that a host's engine view calls to
// start the framework, launch and tear down game modules, pass host commands and
// life-cycle notices, run and read frames, and forward touches and keys. Loading the
// native library (System.loadLibrary("playdock_android")) registers them.
//
// Every method but the texts returns one of the status codes below; lastError() says what
// went wrong. All calls, and every call the framework makes back into the host's
// interface class, happen on the thread that calls these methods, which must be the same
// thread each time. From inside such a call back the host may send commands and
// life-cycle notices and read the frame; start, shutdown, load, clean, reload, runFrame,
// resize, touch and key return REENTRANT_CALL there.
package org.playdock;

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

    /** Phases of a touch, for touch(). */
    public static final int TOUCH_BEGAN = 0;
    public static final int TOUCH_MOVED = 1;
    public static final int TOUCH_ENDED = 2;
    public static final int TOUCH_CANCELLED = 3;

    /** Keys, for key(): KEY_BACK is the device's back button (KeyEvent.KEYCODE_BACK). */
    public static final int KEY_BACK = 1;
    public static final int KEY_MENU = 2;
    public static final int KEY_ESCAPE = 3;
    public static final int KEY_ENTER = 4;
    public static final int KEY_SPACE = 5;
    public static final int KEY_BACKSPACE = 6;
    public static final int KEY_LEFT = 7;
    public static final int KEY_RIGHT = 8;
    public static final int KEY_UP = 9;
    public static final int KEY_DOWN = 10;

    /** The entries of the long[] that frame() fills. */
    /** Drawing backends (setDrawingBackend). */
    public static final int DRAWING_SOFTWARE = 0;
    public static final int DRAWING_GLES = 1;

    public static final int FRAME_WIDTH = 0;
    public static final int FRAME_HEIGHT = 1;
    public static final int FRAME_NUMBER = 2;

    /** Told about each call into the host's Java code that failed. */
    public interface CallFailureListener {
        /**
         * A static method could not be called, or threw. error is what was thrown (a
         * NoClassDefFoundError for a missing class, a NoSuchMethodError for a missing
         * method, the method's own exception), or null when the call could not be made.
         */
        void javaCallFailed(String className, String methodName, String signature, Throwable error);
    }

    private static volatile CallFailureListener callFailureListener;

    private PlaydockNative() {}

    /** Installs the listener for failed calls; null restores the default (standard error). */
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

    /** The folder where the framework may write; null or "" restores the default. */
    public static native int setWritablePath(String path);

    /** Whether each frame is drawn (the default) or skipped, for a host that shows none. */
    public static native int setDrawing(boolean enabled);

    /**
     * Who draws the frames: DRAWING_SOFTWARE (the default; read them with frame()) or
     * DRAWING_GLES, which draws each runFrame() into the framebuffer of the EGL context
     * the view made current on the calling thread (a GLSurfaceView's renderer thread).
     */
    public static native int setDrawingBackend(int backend);

    /**
     * The EGL context is gone (the GLSurfaceView was paused): the framework forgets its GL
     * objects, and the next frame in the new context makes and uploads them again.
     */
    public static native int glContextLost();

    /**
     * Starts the engine with a view of the frame size in device pixels, on the Android
     * route: the framework's commands go to the host's interface class. While the engine
     * runs a second call does nothing.
     */
    public static native int start(int frameWidth, int frameHeight);

    /** Stops the engine completely; start() may then begin again from nothing. */
    public static native int shutdown();

    /** The view's new size in device pixels. */
    public static native int resize(int frameWidth, int frameHeight);

    /**
     * Launches the game module of a launch configuration (JSON text). An error of the
     * launch is also reported to the host, by the crash handler's telemetry.
     */
    public static native int load(String configJson);

    /** Tears the running game down. */
    public static native int clean();

    /** Does nothing. */
    public static native int reload();

    /** A host command with its parameter text (null for none). */
    public static native int command(String key, String params);

    /** A host command as the JSON text of an object with "keyStr" and "dataStr". */
    public static native int commandJson(String json);

    /** The app went to the background. */
    public static native int enterBackground();

    /** The app came back to the foreground. */
    public static native int enterForeground();

    /** The host leaves the game view. */
    public static native int exit();

    /** Advances the engine by one frame of dt seconds and, unless drawing is off, draws it. */
    public static native int runFrame(double dt);

    /**
     * The last drawn frame. info (a long[3]) receives width, height and frame number (see
     * FRAME_WIDTH...); pixels, when not null, receives width * height * 4 bytes: R, G, B, A
     * (not premultiplied), the top row first, rows without padding. NO_FRAME when none
     * was drawn; INVALID_ARGUMENT when info is too short or pixels too small.
     */
    public static native int frame(long[] info, byte[] pixels);

    /** A touch in view coordinates (device pixels, origin at the top left). */
    public static native int touch(int phase, int touchId, float x, float y);

    /** A key pressed (true) or released (false); the back key acts on its release. */
    public static native int key(int key, boolean pressed);

    /** The message of the last call that did not return OK; "" after one that did. */
    public static native String lastError();

    /** A short English text for a status code. */
    public static native String statusText(int status);

    /** The version of the native library, e.g. "1.0.0". */
    public static native String version();
}
