// An Android host on a real JVM: it loads the glue, starts the framework through
// PlaydockNative, launches DemoIP, sends commands and life-cycle notices, pumps frames,
// and checks the calls the framework made on the host's interface class, in order. Run
// with -Xcheck:jni; exits nonzero on a failure.
//
// Arguments: the glue library's path, and the workspace folder that holds DemoIP and the
// common package.
package org.playdock.test;

import com.tovik.android.lumba.dp.service.cocos.CocosV2NativeInterface;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import org.playdock.PlaydockNative;

public final class AndroidHostTest {
    private static final List<String> journal = CocosV2NativeInterface.journal;
    private static final List<String> failedCalls = new ArrayList<>();
    private static int failed;

    private AndroidHostTest() {}

    private static void check(boolean condition, String what) {
        if (!condition) {
            System.err.println("FAILED: " + what);
            ++failed;
        }
    }

    private static void ok(int status, String what) {
        check(status == PlaydockNative.OK,
              what + " returned " + status + " (" + PlaydockNative.lastError() + ")");
    }

    /** Whether journal entries start with these texts, in this order (others between). */
    private static boolean inOrder(String... prefixes) {
        int at = 0;
        for (String prefix : prefixes) {
            while (at < journal.size() && !journal.get(at).startsWith(prefix)) {
                ++at;
            }
            if (at == journal.size()) {
                System.err.println("  not found in order: " + prefix);
                return false;
            }
            ++at;
        }
        return true;
    }

    private static boolean anyContains(String text) {
        for (String entry : journal) {
            if (entry.contains(text)) {
                return true;
            }
        }
        return false;
    }

    private static void pump(double seconds) {
        for (int frame = 0; frame < Math.round(seconds * 30); ++frame) {
            ok(PlaydockNative.mainLoop(1.0 / 30), "a frame");
        }
    }

    private static String config(String workspace) {
        return "{\"mainScript\":\"DemoIPManager\",\"path\":\"" + workspace + "/DemoIP\","
            + "\"common\":\"" + workspace + "/\",\"width\":1334,\"height\":750,"
            + "\"cocosid\":\"demo-ip\",\"app_version\":\"2.6.0\","
            + "\"log_params\":{\"cocosid\":\"demo-ip\",\"video_id\":\"演示🎮\"}}";
    }

    /** Before start, entries say so. */
    private static void beforeStart(String workspace) {
        check(PlaydockNative.load(config(workspace)) == PlaydockNative.NOT_STARTED,
              "load before start");
        check(!PlaydockNative.lastError().isEmpty(), "load before start says why");
        check(PlaydockNative.start(0, 750) == PlaydockNative.INVALID_ARGUMENT,
              "an empty frame is refused");
    }

    /** The launch: the calls a host sees, in order, texts intact. */
    private static void launch(String workspace) throws Exception {
        ok(PlaydockNative.setWritablePath(Files.createTempDirectory("playdock-android").toString()),
           "writable path");
        ok(PlaydockNative.start(1334, 750), "start");
        ok(PlaydockNative.start(1334, 750), "a second start");
        journal.clear();
        ok(PlaydockNative.load(config(workspace)), "load");
        check(inOrder("receiveLuaMessage|set_multiple_touch_enabled|{\"enabled\":false}",
                      "sensor_log|", "receiveLuaMessage|clog|rootPath    " + workspace,
                      "receiveLuaMessage|clog|gamePath    DemoIP", "receiveLuaMessage|memory_info|",
                      "load_success||"),
              "launch order");
        check(anyContains("monitor_cocos_lua_load_start"), "the launch start was logged");
        check(anyContains("monitor_cocos_load_end"), "the launch end was logged");
        check(anyContains("演示🎮"), "texts outside ASCII reach Java intact");
        check(failedCalls.isEmpty(), "no failed call during the launch: " + failedCalls);
        journal.clear();
        pump(2.1);
        check(anyContains("receiveLuaMessage|memory_info|"), "memory request 2 s after the entry");
    }

    /** Host commands and life-cycle notices. */
    private static void commands() {
        journal.clear();
        ok(PlaydockNative.message("{\"keyStr\":\"frame_rate\",\"dataStr\":\"\"}"), "message");
        check(journal.contains("receiveLuaMessage|frame_rate|30"), "frame rate answered");
        ok(PlaydockNative.handleCommand("frame_dt", null), "handleCommand");
        check(inOrder("receiveLuaMessage|frame_dt|"), "frame time answered");
        ok(PlaydockNative.enterBackground(), "background");
        ok(PlaydockNative.enterForeground(), "foreground");
        ok(PlaydockNative.exitCocos(), "exit notice");
        check(anyContains("NCLExitCocos----"), "exit notice printed");
        ok(PlaydockNative.message(null), "a message without text");
        ok(PlaydockNative.handleCommand(null, null), "a command without key");
        ok(PlaydockNative.touch(PlaydockNative.TOUCH_BEGAN, 1, 10, 10), "a touch");
        ok(PlaydockNative.touch(PlaydockNative.TOUCH_ENDED, 1, 10, 10), "a touch ends");
        check(PlaydockNative.touch(9, 1, 0, 0) == PlaydockNative.INVALID_ARGUMENT,
              "an unknown touch phase");
        ok(PlaydockNative.reload(), "reload");
    }

    /** A host method that throws: the call fails, is reported, and the framework goes on. */
    private static void throwingHost() {
        journal.clear();
        failedCalls.clear();
        CocosV2NativeInterface.throwOnKey = "frame_rate";
        ok(PlaydockNative.message("{\"keyStr\":\"frame_rate\"}"), "a command whose answer throws");
        CocosV2NativeInterface.throwOnKey = null;
        check(journal.contains("receiveLuaMessage|frame_rate|30"), "the throwing method ran");
        check(failedCalls.contains("receiveLuaMessage:IllegalStateException"),
              "the failure was reported: " + failedCalls);
        ok(PlaydockNative.message("{\"keyStr\":\"frame_rate\"}"), "the next command");
        check(journal.lastIndexOf("receiveLuaMessage|frame_rate|30") > 0, "commands go on");
    }

    /** Errors of a launch go to the crash handler; the host sees its report. */
    private static void failedLaunch() {
        journal.clear();
        ok(PlaydockNative.load("{not json"), "a malformed launch returns on Android");
        check(anyContains("AIvideoPage_CocosTraceback_Message"), "the crash handler reported it");
        ok(PlaydockNative.load(null), "a missing configuration returns on Android");
    }

    /** A second launch, then clean. */
    private static void relaunchAndClean(String workspace) {
        journal.clear();
        ok(PlaydockNative.load(config(workspace)), "relaunch");
        pump(0.1);
        check(journal.contains("load_success||"), "the relaunched scene entered");
        ok(PlaydockNative.clean(), "clean");
        check(anyContains("monitor_cocos_clean_last_scene"), "clean reached the game manager");
        check(inOrder("receiveLuaMessageWithReturnValue|media_audio|",
                      "receiveLuaMessage|clog|lua -> native success: cmd = media_audio, ret = 7"),
              "clean stopped the sounds, and the host's answer was taken");
    }

    public static void main(String[] args) throws Exception {
        System.load(args[0]);
        String workspace = args[1];
        PlaydockNative.setCallFailureListener((className, method, signature, error) -> {
            failedCalls.add(method + ":" + (error == null ? "null" : error.getClass().getSimpleName()));
        });
        beforeStart(workspace);
        launch(workspace);
        commands();
        throwingHost();
        failedLaunch();
        relaunchAndClean(workspace);
        if (failed != 0) {
            System.err.println(failed + " checks failed; journal:");
            for (String entry : journal) {
                System.err.println("  " + entry);
            }
            System.exit(1);
        }
        System.out.println("all Android host checks passed");
    }
}
