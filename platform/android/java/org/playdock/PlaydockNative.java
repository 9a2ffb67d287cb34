// playdock's Android entry points: the native methods that a host's engine view calls to
// start the framework, launch and tear down game modules, pass host commands and
// life-cycle notices, pump frames and forward touches. Loading the native library
// (System.loadLibrary("playdock_android")) registers them.
//
// Every method returns one of the status codes below; lastError() says what went wrong.
// All calls, and every call the framework makes back into the host's interface class,
// happen on the thread that calls these methods, which must be the same thread each time.
package org.playdock;

public final class PlaydockNative {
    /** The call succeeded. */
    public static final int OK = 0;
    /** An error ended the call; lastError() tells which. */
    public static final int ERROR = 1;
    /** An argument is out of range. */
    public static final int INVALID_ARGUMENT = 2;
    /** start() has not run yet. */
    public static final int NOT_STARTED = 3;

    /** Phases of a touch, for touch(). */
    public static final int TOUCH_BEGAN = 0;
    public static final int TOUCH_MOVED = 1;
    public static final int TOUCH_ENDED = 2;
    public static final int TOUCH_CANCELLED = 3;

    /** Told about each call into the host's Java code that failed. */
    public interface CallFailureListener {
        /**
         * A static method could not be called, or threw. error is what was thrown (a
         * NoClassDefFoundError for a missing class, a NoSuchMethodError for a missing
         * method, the method's own exception), or null when the call could not be made.
         */
        void javaCallFailed(String className, String methodName, String signature,
                            Throwable error);
    }

    private static volatile CallFailureListener callFailureListener;

    private PlaydockNative() {}

    /** Installs the listener for failed calls; null restores the default (standard error). */
    public static void setCallFailureListener(CallFailureListener listener) {
        callFailureListener = listener;
    }

    // Called by the native route for each failed call.
    private static void reportJavaCallFailure(String className, String methodName,
                                              String signature, Throwable error) {
        CallFailureListener listener = callFailureListener;
        if (listener != null) {
            listener.javaCallFailed(className, methodName, signature, error);
            return;
        }
        System.err.println("playdock: the Java call " + className + "." + methodName
                           + signature + " failed");
        if (error != null) {
            error.printStackTrace();
        }
    }

    /** The folder where the framework may write; null or "" restores the default. */
    public static native int setWritablePath(String path);

    /**
     * Starts the engine once with a view of the frame size in device pixels, on the
     * Android route: the framework's commands go to the host's interface class.
     */
    public static native int start(int frameWidth, int frameHeight);

    /** Launches the game module of a launch configuration (JSON text). */
    public static native int load(String configJson);

    /** Tears the running game down. */
    public static native int clean();

    /** Does nothing. */
    public static native int reload();

    /** A host command as {"keyStr", "dataStr"} JSON text. */
    public static native int message(String json);

    /** A host command with its parameter text. */
    public static native int handleCommand(String key, String params);

    /** The host went to the background. */
    public static native int enterBackground();

    /** The host came back to the foreground. */
    public static native int enterForeground();

    /** The host asks the game to exit. */
    public static native int exitCocos();

    /** Advances the engine by one frame of dt seconds. */
    public static native int mainLoop(double dt);

    /** A touch in view coordinates (device pixels, origin at the top left). */
    public static native int touch(int phase, int touchId, float x, float y);

    /** The message of the last call that returned an error; "" when there was none. */
    public static native String lastError();
}
