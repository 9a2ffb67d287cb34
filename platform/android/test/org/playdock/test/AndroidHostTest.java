// An Android host on a real JVM: it loads the glue, installs its HostInterface behind the
// shipped interface class, starts the framework through PlaydockNative, launches DemoIP,
// sends commands and life-cycle notices (directly, and posted from a second thread), runs
// and reads frames (copied, and as direct buffers), presses the back key, shuts down and
// starts again, and checks the calls the framework made on the host, in order. Run with
// -Xcheck:jni; exits nonzero on a failure.
//
// Arguments: the glue library's path, and the workspace folder that holds DemoIP and the
// common package.
package org.playdock.test;

import com.tovik.android.lumba.dp.service.cocos.CocosV2NativeInterface;
import java.nio.ByteBuffer;
import java.nio.file.Files;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashSet;
import java.util.List;
import java.util.Set;
import org.playdock.PlaydockNative;

public final class AndroidHostTest {
    private static final List<String> journal = RecordingHost.journal;
    private static final List<String> failedCalls = new ArrayList<>();
    /** The statuses of the calls the answerer made from inside the host's method. */
    private static final List<String> answers = new ArrayList<>();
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
            ok(PlaydockNative.runFrame(1.0 / 30), "a frame");
        }
    }

    private static String config(String workspace) {
        return "{\"mainScript\":\"DemoIPManager\",\"path\":\"" + workspace + "/DemoIP\","
            + "\"common\":\"" + workspace + "/\",\"width\":1334,\"height\":750,"
            + "\"cocosid\":\"demo-ip\",\"app_version\":\"2.6.0\","
            + "\"log_params\":{\"cocosid\":\"demo-ip\",\"video_id\":\"演示🎮\"}}";
    }

    /** The host's answer to the first memory request, given from inside the request. */
    private static void answerAtOnce(String key, String params) {
        if (!key.equals("memory_info") || !answers.isEmpty()) {
            return;
        }
        answers.add("command:"
            + PlaydockNative.command(
                "memory_info_callback", "{\"totalMem\":4096,\"availMem\":1024}"));
        answers.add("load:" + PlaydockNative.load("{}"));
        answers.add("runFrame:" + PlaydockNative.runFrame(0.1));
    }

    /** Before start, entries say so. */
    private static void beforeStart(String workspace) {
        check(PlaydockNative.load(config(workspace)) == PlaydockNative.NOT_STARTED,
            "load before start");
        check(!PlaydockNative.lastError().isEmpty(), "load before start says why");
        check(PlaydockNative.start(0, 750) == PlaydockNative.INVALID_ARGUMENT,
            "an empty frame is refused");
        check(!PlaydockNative.version().isEmpty(), "the library names its version");
        check(PlaydockNative.buildId().matches("[0-9a-f]{16,}"), "and its build id");
        check(!PlaydockNative.statusText(PlaydockNative.GAME_MODULE_MISSING).isEmpty(),
            "statuses have texts");
    }

    /** The launch: the calls a host sees, in order, texts intact. */
    private static void launch(String workspace) throws Exception {
        ok(PlaydockNative.setWritablePath(Files.createTempDirectory("playdock-android").toString()),
            "writable path");
        ok(PlaydockNative.start(1334, 750), "start");
        ok(PlaydockNative.start(1334, 750), "a second start");
        journal.clear();
        RecordingHost.answerer = AndroidHostTest::answerAtOnce;
        ok(PlaydockNative.load(config(workspace)), "load");
        RecordingHost.answerer = null;
        check(inOrder("receiveLuaMessage|set_multiple_touch_enabled|{\"enabled\":false}",
                  "sensor_log|", "receiveLuaMessage|clog|rootPath    " + workspace,
                  "receiveLuaMessage|clog|gamePath    DemoIP", "receiveLuaMessage|memory_info|",
                  "load_success||"),
            "launch order");
        check(anyContains("monitor_cocos_lua_load_start"), "the launch start was logged");
        check(anyContains("monitor_cocos_load_end"), "the launch end was logged");
        check(anyContains("演示🎮"), "texts outside ASCII reach Java intact");
        check(failedCalls.isEmpty(), "no failed call during the launch: " + failedCalls);
        check(inOrder("receiveLuaMessage|memory_info|", "sensor_log|{\"extras\""),
            "the memory figures answered from inside the request");
        check(anyContains("monitor_memory_info"), "the answer reached the game manager");
        check(answers.equals(
                  List.of("command:" + PlaydockNative.OK, "load:" + PlaydockNative.REENTRANT_CALL,
                      "runFrame:" + PlaydockNative.REENTRANT_CALL)),
            "calls from inside a host method: " + answers);
        journal.clear();
        pump(2.1);
        check(anyContains("receiveLuaMessage|memory_info|"), "memory request 2 s after the entry");
    }

    /** Host commands and life-cycle notices. */
    private static void commands() {
        journal.clear();
        ok(PlaydockNative.commandJson("{\"keyStr\":\"frame_rate\",\"dataStr\":\"\"}"), "message");
        check(journal.contains("receiveLuaMessage|frame_rate|30"), "frame rate answered");
        ok(PlaydockNative.command("frame_dt", null), "handleCommand");
        check(inOrder("receiveLuaMessage|frame_dt|"), "frame time answered");
        ok(PlaydockNative.enterBackground(), "background");
        ok(PlaydockNative.enterForeground(), "foreground");
        ok(PlaydockNative.exit(), "exit notice");
        check(anyContains("NCLExitCocos----"), "exit notice printed");
        ok(PlaydockNative.commandJson(null), "a message without text");
        ok(PlaydockNative.command(null, null), "a command without key");
        ok(PlaydockNative.touch(PlaydockNative.TOUCH_BEGAN, 1, 10, 10), "a touch");
        ok(PlaydockNative.touch(PlaydockNative.TOUCH_ENDED, 1, 10, 10), "a touch ends");
        check(PlaydockNative.touch(9, 1, 0, 0) == PlaydockNative.INVALID_ARGUMENT,
            "an unknown touch phase");
        check(PlaydockNative.key(99, true) == PlaydockNative.INVALID_ARGUMENT, "an unknown key");
        ok(PlaydockNative.reload(), "reload");
    }

    /** A host method that throws: the call fails, is reported, and the framework goes on. */
    private static void throwingHost() {
        journal.clear();
        failedCalls.clear();
        RecordingHost.throwOnKey = "frame_rate";
        ok(PlaydockNative.commandJson("{\"keyStr\":\"frame_rate\"}"),
            "a command whose answer throws");
        RecordingHost.throwOnKey = null;
        check(journal.contains("receiveLuaMessage|frame_rate|30"), "the throwing method ran");
        check(failedCalls.contains("receiveLuaMessage:IllegalStateException"),
            "the failure was reported: " + failedCalls);
        ok(PlaydockNative.commandJson("{\"keyStr\":\"frame_rate\"}"), "the next command");
        check(journal.lastIndexOf("receiveLuaMessage|frame_rate|30") > 0, "commands go on");
        throwingLogRecord();
    }

    /** How many log records ("cocos_clog") in the journal hold a text. */
    private static int logRecordsHolding(String text) {
        int count = 0;
        for (String entry : journal) {
            count +=
                entry.startsWith("receiveLuaMessage|cocos_clog|") && entry.contains(text) ? 1 : 0;
        }
        return count;
    }

    /** Sends a log record: the record of a malformed typed message, tagged. */
    private static void sendLogRecord(String tag) {
        ok(PlaydockNative.commandJson(
               "{\"keyStr\":\"receive_message\",\"dataStr\":\"{bad " + tag + "\"}"),
            "a malformed typed message " + tag);
    }

    /**
     * A log record whose host method throws a Java exception (the fault a real host makes,
     * where the fake host of the framework tests can only throw a C++ exception): the host
     * was asked once, the failure is reported once, and the next record reaches the healthy
     * host exactly once.
     */
    private static void throwingLogRecord() {
        failedCalls.clear();
        RecordingHost.throwOnKey = "cocos_clog";
        sendLogRecord("java-fault-record");
        RecordingHost.throwOnKey = null;
        check(logRecordsHolding("java-fault-record") == 1, "the throwing host was asked once");
        check(failedCalls.size() == 1
                && failedCalls.get(0).equals("receiveLuaMessage:IllegalStateException"),
            "the throw was reported once: " + failedCalls);
        sendLogRecord("after-java-fault");
        check(logRecordsHolding("after-java-fault") == 1,
            "the next record reached the host exactly once");
        check(failedCalls.size() == 1, "and failed no more");
    }

    /** Errors of a launch: a status for each, and the crash handler's report to the host. */
    private static void failedLaunch(String workspace) {
        final Object[][] cases = {
            {"{not json", PlaydockNative.MALFORMED_CONFIGURATION},
            {null, PlaydockNative.MALFORMED_CONFIGURATION},
            {"{\"mainScript\":\"Nope\",\"path\":\"" + workspace + "/Nope\"}",
                PlaydockNative.GAME_MODULE_MISSING},
        };
        for (Object[] row : cases) {
            journal.clear();
            int status = PlaydockNative.load((String) row[0]);
            check(status == (Integer) row[1], "load(" + row[0] + ") returned " + status);
            check(!PlaydockNative.lastError().isEmpty(), "load(" + row[0] + ") says why");
            check(anyContains("AIvideoPage_CocosTraceback_Message"),
                "the crash handler reported load(" + row[0] + ")");
        }
    }

    /** Frames: size, pixels and numbers; the drawing switch; arrays that do not fit. */
    private static void frames() {
        long[] info = new long[3];
        pump(0.2);
        ok(PlaydockNative.frame(info, null), "the frame's size");
        int width = (int) info[PlaydockNative.FRAME_WIDTH];
        int height = (int) info[PlaydockNative.FRAME_HEIGHT];
        check(width > 0 && height > 0, "a frame has a size: " + width + "x" + height);
        byte[] pixels = new byte[width * height * 4];
        ok(PlaydockNative.frame(info, pixels), "the frame's pixels");
        check(distinctColours(pixels) > 10, "DemoIP's frame shows a picture");
        long number = info[PlaydockNative.FRAME_NUMBER];
        ok(PlaydockNative.runFrame(1.0 / 30), "one more frame");
        ok(PlaydockNative.frame(info, null), "the next frame");
        check(info[PlaydockNative.FRAME_NUMBER] == number + 1, "frames are numbered in order");
        ok(PlaydockNative.setDrawing(false), "drawing off");
        pump(0.1);
        ok(PlaydockNative.frame(info, null), "the last drawn frame while drawing is off");
        check(info[PlaydockNative.FRAME_NUMBER] == number + 1, "no frame drawn while off");
        ok(PlaydockNative.setDrawing(true), "drawing on");
        check(PlaydockNative.setDrawingBackend(7) == PlaydockNative.INVALID_ARGUMENT,
            "an unknown drawing backend is refused");
        ok(PlaydockNative.setDrawingBackend(PlaydockNative.DRAWING_SOFTWARE), "software drawing");
        ok(PlaydockNative.glContextLost(), "a lost GL context, with nothing of GL made yet");
        check(PlaydockNative.frame(info, new byte[16]) == PlaydockNative.INVALID_ARGUMENT,
            "a pixel array too small is refused");
        check(PlaydockNative.lastError().contains("bytes"), "and says why");
        check(PlaydockNative.frame(new long[1], null) == PlaydockNative.INVALID_ARGUMENT,
            "an info array too short is refused");
        framePixelsWithoutCopy(info, pixels);
        ok(PlaydockNative.resize(750, 1334), "resize");
        check(PlaydockNative.frame(info, null) == PlaydockNative.NO_FRAME,
            "no frame after a resize until one is drawn");
        ok(PlaydockNative.runFrame(1.0 / 30), "a frame at the new size");
        ok(PlaydockNative.frame(info, null), "the frame at the new size");
        ok(PlaydockNative.resize(1334, 750), "back to the first size");
    }

    /** The direct buffer holds the frame's bytes; premultiplied ones scale by alpha. */
    private static void framePixelsWithoutCopy(long[] info, byte[] pixels) {
        ok(PlaydockNative.frame(info, pixels), "the copied frame");
        ByteBuffer straight = PlaydockNative.frameBuffer(info, false);
        check(straight != null && straight.isDirect() && straight.isReadOnly(),
            "the frame as a read-only direct buffer");
        byte[] seen = new byte[straight.remaining()];
        straight.get(seen);
        check(Arrays.equals(seen, pixels), "the buffer's bytes are the frame's");
        ByteBuffer premultiplied = PlaydockNative.frameBuffer(info, true);
        check(premultiplied != null && premultiplied.remaining() == pixels.length,
            "the premultiplied frame has the same size");
        int worst = 0;
        int translucent = 0;
        for (int at = 0; at < pixels.length; at += 4) {
            int alpha = pixels[at + 3] & 0xFF;
            translucent += alpha < 255 ? 1 : 0;
            for (int channel = 0; channel < 4; ++channel) {
                int value = pixels[at + channel] & 0xFF;
                int expected = channel == 3 ? alpha : (value * alpha + 127) / 255;
                worst =
                    Math.max(worst, Math.abs((premultiplied.get(at + channel) & 0xFF) - expected));
            }
        }
        check(
            worst <= 1, "premultiplied colours are the straight ones times alpha: off by " + worst);
        check(PlaydockNative.frameBuffer(new long[1], false) == null, "a short info array");
    }

    /** What a second thread (the UI thread) gets: refusals for direct calls, a queue for posts. */
    private static void uiThread(String workspace) throws Exception {
        List<String> seen = new ArrayList<>();
        Thread ui = new Thread(() -> {
            seen.add("load:" + PlaydockNative.load(config(workspace)));
            seen.add("runFrame:" + PlaydockNative.runFrame(0.1));
            seen.add("why:" + PlaydockNative.lastError().contains("thread"));
            seen.add("post:"
                + PlaydockNative.postCommandJson("{\"keyStr\":\"frame_rate\",\"dataStr\":\"\"}"));
            seen.add("touch:" + PlaydockNative.postTouch(PlaydockNative.TOUCH_BEGAN, 3, 1, 1));
            seen.add("touchEnd:" + PlaydockNative.postTouch(PlaydockNative.TOUCH_ENDED, 3, 1, 1));
            seen.add("key:" + PlaydockNative.postKey(PlaydockNative.KEY_SPACE, false));
            seen.add("pause:" + PlaydockNative.postNotice(PlaydockNative.NOTICE_ENTER_BACKGROUND));
            seen.add("resume:" + PlaydockNative.postNotice(PlaydockNative.NOTICE_ENTER_FOREGROUND));
            seen.add("bad:" + PlaydockNative.postNotice(5));
        });
        journal.clear();
        ui.start();
        ui.join();
        check(
            seen.equals(List.of("load:" + PlaydockNative.WRONG_THREAD,
                "runFrame:" + PlaydockNative.WRONG_THREAD, "why:true", "post:" + PlaydockNative.OK,
                "touch:" + PlaydockNative.OK, "touchEnd:" + PlaydockNative.OK,
                "key:" + PlaydockNative.OK, "pause:" + PlaydockNative.OK,
                "resume:" + PlaydockNative.OK, "bad:" + PlaydockNative.INVALID_ARGUMENT)),
            "the UI thread's calls: " + seen);
        check(!journal.contains("receiveLuaMessage|frame_rate|30"), "a post waits for the frame");
        ok(PlaydockNative.runFrame(1.0 / 30), "the frame that runs the posts");
        check(journal.contains("receiveLuaMessage|frame_rate|30"), "the posted command ran");
    }

    /** Without an installed HostInterface every call into the host fails, and is reported. */
    private static void withoutHost() {
        failedCalls.clear();
        CocosV2NativeInterface.setHost(null);
        ok(PlaydockNative.command("frame_rate", null), "a command without a host");
        CocosV2NativeInterface.setHost(new RecordingHost());
        check(failedCalls.contains("receiveLuaMessage:IllegalStateException"),
            "the missing host is a failed call: " + failedCalls);
    }

    private static int distinctColours(byte[] pixels) {
        Set<Integer> colours = new HashSet<>();
        for (int at = 0; at + 3 < pixels.length && colours.size() <= 10; at += 4 * 97) {
            colours.add(((pixels[at] & 0xFF) << 24) | ((pixels[at + 1] & 0xFF) << 16)
                | ((pixels[at + 2] & 0xFF) << 8) | (pixels[at + 3] & 0xFF));
        }
        return colours.size();
    }

    /** The back key leaves the game: the host's exit method, then "exit_game". */
    private static void backKey() {
        journal.clear();
        ok(PlaydockNative.key(PlaydockNative.KEY_BACK, true), "back pressed");
        ok(PlaydockNative.key(PlaydockNative.KEY_BACK, false), "back released");
        check(inOrder("_exitGame||",
                  "receiveLuaMessage|exit_game|{\"exitType\":1,\"isShowCompleted\":false}"),
            "the back key ended the game");
    }

    /** After a shutdown nothing runs; a new start launches again from nothing. */
    private static void shutdownAndRestart(String workspace) {
        ok(PlaydockNative.shutdown(), "shutdown");
        check(PlaydockNative.load(config(workspace)) == PlaydockNative.NOT_STARTED,
            "nothing runs after a shutdown");
        journal.clear();
        ok(PlaydockNative.start(1334, 750), "a new start");
        ok(PlaydockNative.load(config(workspace)), "a launch after the new start");
        check(inOrder("receiveLuaMessage|set_multiple_touch_enabled|", "load_success||"),
            "the new start reaches the host's interface class again");
        ok(PlaydockNative.shutdown(), "the last shutdown");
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
            failedCalls.add(
                method + ":" + (error == null ? "null" : error.getClass().getSimpleName()));
        });
        CocosV2NativeInterface.setHost(new RecordingHost());
        beforeStart(workspace);
        launch(workspace);
        commands();
        uiThread(workspace);
        withoutHost();
        throwingHost();
        failedLaunch(workspace);
        relaunchAndClean(workspace);
        ok(PlaydockNative.load(config(workspace)), "a launch for the frames");
        frames();
        backKey();
        shutdownAndRestart(workspace);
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
