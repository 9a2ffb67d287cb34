// The test host's HostInterface: every call the framework makes is recorded in the journal.
// A chosen command key makes receiveLuaMessage throw, as a faulty host method would.
package org.playdock.test;

import java.util.ArrayList;
import java.util.List;
import org.playdock.HostInterface;

public final class RecordingHost implements HostInterface {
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

    private static void note(String method, String first, String second) {
        journal.add(
            method + "|" + (first == null ? "" : first) + "|" + (second == null ? "" : second));
    }

    @Override
    public void receiveLuaMessage(String key, String params) {
        note("receiveLuaMessage", key, params);
        if (key.equals(throwOnKey)) {
            throw new IllegalStateException("the host failed on " + key);
        }
        if (answerer != null) {
            answerer.answer(key, params);
        }
    }

    @Override
    public void load_success() { note("load_success", null, null); }

    @Override
    public void sensor_log(String record) { note("sensor_log", record, null); }

    @Override
    public String receiveLuaMessageWithReturnValue(String key, String params) {
        note("receiveLuaMessageWithReturnValue", key, params);
        return "7";
    }

    @Override
    public void _exitGame() { note("_exitGame", null, null); }

    @Override
    public int getPoint() {
        note("getPoint", null, null);
        return 42;
    }
}
