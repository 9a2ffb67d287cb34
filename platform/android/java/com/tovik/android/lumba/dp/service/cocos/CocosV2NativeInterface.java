// The interface class that playdock calls on Android: its name and its six static methods
// are fixed by the framework's settings, so this class forwards each of them to the host's
// HostInterface.
package com.tovik.android.lumba.dp.service.cocos;

import org.playdock.HostInterface;

/**
 * The static methods playdock calls on the Android route, each forwarded to the installed
 * {@link HostInterface}. A host installs its implementation once, before
 * {@link org.playdock.PlaydockNative#start}; without one every call throws
 * IllegalStateException, which playdock counts as a failed call.
 */
public final class CocosV2NativeInterface {
    private static volatile HostInterface host;

    private CocosV2NativeInterface() {}

    /**
     * Installs the host's implementation; null removes it.
     *
     * @param implementation the host's methods, or null
     */
    public static void setHost(HostInterface implementation) {
        host = implementation;
    }

    /**
     * The installed implementation.
     *
     * @return the host's methods
     * @throws IllegalStateException when none is installed
     */
    private static HostInterface installed() {
        HostInterface current = host;
        if (current == null) {
            throw new IllegalStateException(
                "no HostInterface installed (CocosV2NativeInterface.setHost)");
        }
        return current;
    }

    /**
     * Forwards {@link HostInterface#receiveLuaMessage}.
     *
     * @param key the command key
     * @param params the command's parameter text
     */
    public static void receiveLuaMessage(String key, String params) {
        installed().receiveLuaMessage(key, params);
    }

    /** Forwards {@link HostInterface#load_success}. */
    public static void load_success() {
        installed().load_success();
    }

    /**
     * Forwards {@link HostInterface#sensor_log}.
     *
     * @param record the JSON text of the record
     */
    public static void sensor_log(String record) {
        installed().sensor_log(record);
    }

    /**
     * Forwards {@link HostInterface#receiveLuaMessageWithReturnValue}.
     *
     * @param key the command key
     * @param params the command's parameter text
     * @return the host's answer
     */
    public static String receiveLuaMessageWithReturnValue(String key, String params) {
        return installed().receiveLuaMessageWithReturnValue(key, params);
    }

    /** Forwards {@link HostInterface#_exitGame}. */
    public static void _exitGame() {
        installed()._exitGame();
    }

    /**
     * Forwards {@link HostInterface#getPoint}.
     *
     * @return the host's number
     */
    public static int getPoint() {
        return installed().getPoint();
    }
}
