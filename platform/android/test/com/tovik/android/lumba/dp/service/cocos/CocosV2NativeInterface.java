// The test host's interface class: the static methods the framework calls on Android,
// each recording its call in the journal. A chosen command key makes
// receiveLuaMessage throw, as a faulty host method would.
package com.tovik.android.lumba.dp.service.cocos;

import java.util.ArrayList;
import java.util.List;

public final class CocosV2NativeInterface {
    /** Every call, in order: "method|first argument|second argument". */
    public static final List<String> journal = new ArrayList<>();
    /** The command key for which receiveLuaMessage throws; null for none. */
    public static String throwOnKey;
    /** Called inside receiveLuaMessage with the key and parameter, after recording. */
    public static Answerer answerer;

    /** A host that answers a command from inside the call, as JNI hosts do. */
    public interface Answerer {
        void answer(String key, String params);
    }

    private CocosV2NativeInterface() {}

    private static void note(String method, String first, String second) {
        journal.add(method + "|" + (first == null ? "" : first) + "|"
                    + (second == null ? "" : second));
    }

    public static void receiveLuaMessage(String key, String params) {
        note("receiveLuaMessage", key, params);
        if (key.equals(throwOnKey)) {
            throw new IllegalStateException("the host failed on " + key);
        }
        if (answerer != null) {
            answerer.answer(key, params);
        }
    }

    public static void load_success() {
        note("load_success", null, null);
    }

    public static void sensor_log(String record) {
        note("sensor_log", record, null);
    }

    public static String receiveLuaMessageWithReturnValue(String key, String params) {
        note("receiveLuaMessageWithReturnValue", key, params);
        return "7";
    }

    public static void _exitGame() {
        note("_exitGame", null, null);
    }

    public static int getPoint() {
        note("getPoint", null, null);
        return 42;
    }
}
