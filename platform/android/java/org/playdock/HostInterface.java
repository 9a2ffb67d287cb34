// The methods an Android host provides to playdock: the framework calls them as static
// methods of the interface class com.tovik.android.lumba.dp.service.cocos.CocosV2NativeInterface,
// which forwards each call to the HostInterface installed with CocosV2NativeInterface.setHost.
package org.playdock;

/**
 * What an Android host app implements so that playdock can reach it. Every method is called
 * on the engine's thread (the thread that called {@link PlaydockNative#start}), from inside a
 * call into playdock; it may call back into {@link PlaydockNative} at once (to answer a
 * command, for instance). A method that throws is a failed call, reported to the listener of
 * {@link PlaydockNative#setCallFailureListener}; the framework goes on.
 */
public interface HostInterface {
    /**
     * A command from the game to the host: "memory_info", "report_request", "media_audio",
     * "exit_game", "clog" and the others of the command catalogue.
     *
     * @param key the command key
     * @param params the command's parameter text: JSON, plain text, or "nil" for none
     */
    void receiveLuaMessage(String key, String params);

    /** A scene of the game has entered the stage; sent each time one enters. */
    void load_success();

    /**
     * A telemetry record for the host's analytics.
     *
     * @param record the JSON text of the record
     */
    void sensor_log(String record);

    /**
     * A command that needs an answer at once ("media_audio" with "play" or "duration", the
     * message center's queries).
     *
     * @param key the command key
     * @param params the command's parameter text: JSON, plain text, or "nil" for none
     * @return the answer as text (an audio id, a duration in seconds, a value), or null
     */
    String receiveLuaMessageWithReturnValue(String key, String params);

    /** The game has ended and cleaned up: the host leaves the game view. */
    void _exitGame();

    /**
     * A test of the call route: any whole number, which the framework prints.
     *
     * @return a number of the host's choice
     */
    int getPoint();
}
