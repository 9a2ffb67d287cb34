// Tests of the Java static-call route on a real JVM: return types, failures reported and
// cleared, local references freed over many calls in one native frame, and the UTF-8
// texts that cross in both directions. Run with -Xcheck:jni; exits nonzero on a failure.
package org.playdock.test;

import java.nio.charset.StandardCharsets;
import java.util.Arrays;

public final class JavaRouteTest {
    private static final String TARGETS = "org/playdock/test/RouteTargets";
    private static final String TWO_TEXTS = "(Ljava/lang/String;Ljava/lang/String;)";
    private static int failed;

    private JavaRouteTest() {}

    private static void check(boolean condition, String what) {
        if (!condition) {
            System.err.println("FAILED: " + what);
            ++failed;
        }
    }

    private static void expect(String actual, String expected, String what) {
        check(expected.equals(actual), what + ": expected <" + expected + "> got <" + actual + ">");
    }

    private static String call(String className, String method, String signature,
                               String... args) {
        return RouteProbe.call(className, method, signature, args, 1);
    }

    /** Successful calls: one row per return type, the result as the route hands it back. */
    private static void returnTypes() {
        final String[][] cases = {
            {TARGETS, "join", TWO_TEXTS + "Ljava/lang/String;", "a", "b", "text:a+b"},
            {"org.playdock.test.RouteTargets", "join", TWO_TEXTS + "Ljava/lang/String;", "dot",
             "form", "text:dot+form"},
            {TARGETS, "join", TWO_TEXTS + "Ljava/lang/String;", "演示", "🎮", "text:演示+🎮"},
            {TARGETS, "record", TWO_TEXTS + "V", "k", "v", "void"},
            {TARGETS, "nothing", "()Ljava/lang/String;", null, null, "void"},
            {TARGETS, "getPoint", "()I", null, null, "number:42"},
            {TARGETS, "yes", "()Z", null, null, "number:1"},
            {TARGETS, "big", "()J", null, null, "number:1099511627776"},
            {TARGETS, "half", "()D", null, null, "number:0.5"},
            {TARGETS, "letter", "()C", null, null, "number:65"},
            {TARGETS, "notText", "()Ljava/lang/Object;", null, null, "void"},
            {TARGETS, "\uD835\uDC65", "()Ljava/lang/String;", null, null, "text:x"},
        };
        for (String[] row : cases) {
            String[] args = row[3] == null ? new String[0] : new String[] {row[3], row[4]};
            expect(RouteProbe.call(row[0], row[1], row[2], args, 1), row[5],
                   row[0] + "." + row[1] + row[2]);
        }
        check(RouteTargets.calls.contains("k|v"), "the void method ran with its texts");
        check(RouteProbe.failures.isEmpty(), "no failure reported for good calls");
    }

    /** A null argument arrives as a Java null. */
    private static void nullArgument() {
        RouteTargets.calls.clear();
        expect(call(TARGETS, "record", TWO_TEXTS + "V", "key", null), "void", "null argument");
        expect(String.join(",", RouteTargets.calls), "key|null", "the method saw a null");
    }

    /** Failed calls: each is reported once, with what was thrown, and no exception remains. */
    private static void failures() {
        final Object[][] cases = {
            {"no/such/Cls", "m", "()V", NoClassDefFoundError.class},
            {TARGETS, "noSuchMethod", "()V", NoSuchMethodError.class},
            {TARGETS, "getPoint", "()Ljava/lang/String;", NoSuchMethodError.class},
            {TARGETS, "fail", "(Ljava/lang/String;)Ljava/lang/String;",
             IllegalArgumentException.class},
            {TARGETS, "getPoint", "(I)I", null},
            {TARGETS, "getPoint", "()", null},
            {TARGETS, "getPoint", "()Q", null},
            {TARGETS, "getPoint", "()L;", null},
            {TARGETS, "getPoint", "", null},
            {"", "getPoint", "()I", NoClassDefFoundError.class},
        };
        for (Object[] row : cases) {
            RouteProbe.failures.clear();
            String className = (String) row[0];
            String method = (String) row[1];
            String signature = (String) row[2];
            String[] args = signature.startsWith("(Ljava") ? new String[] {"boom"} : new String[0];
            String what = className + "." + method + signature;
            expect(RouteProbe.call(className, method, signature, args, 1), "failed", what);
            check(RouteProbe.failures.size() == 1, what + " reported once");
            if (RouteProbe.failures.size() == 1) {
                RouteProbe.Failure failure = RouteProbe.failures.get(0);
                Class<?> expected = (Class<?>) row[3];
                check(expected == null ? failure.errorClass == null
                                       : expected.isAssignableFrom(failure.errorClass),
                      what + " reported with " + failure.errorClass);
                expect(failure.methodName, method, what + " names its method");
                expect(failure.signature, signature, what + " names its signature");
            }
        }
        RouteProbe.failures.clear();
        expect(call(TARGETS, "join", TWO_TEXTS + "Ljava/lang/String;", "only one"), "failed",
               "fewer arguments than the signature has");
        check(RouteProbe.failures.size() == 1 && RouteProbe.failures.get(0).errorClass == null,
              "a mismatch is reported without an exception");
    }

    /** A reporter that throws changes nothing: the call fails and no exception escapes. */
    private static void throwingReporter() {
        RouteProbe.failures.clear();
        RouteProbe.reporterThrows = true;
        try {
            expect(call(TARGETS, "fail", "(Ljava/lang/String;)Ljava/lang/String;", "x"), "failed",
                   "a call whose reporter throws");
            expect(call(TARGETS, "getPoint", "()I"), "number:42", "the next call works");
        } catch (Throwable escaped) {
            check(false, "an exception escaped the route: " + escaped);
        } finally {
            RouteProbe.reporterThrows = false;
        }
        check(RouteProbe.failures.size() == 1, "the throwing reporter was still told");
    }

    /**
     * Many calls in one native frame, failing ones included, leave no local reference: the
     * strings, results and exceptions they made are collectable before the frame ends.
     */
    private static void localReferencesFreed() {
        RouteTargets.tracked.clear();
        expect(RouteProbe.callThenCollect(TARGETS, "join", TWO_TEXTS + "Ljava/lang/String;",
                                          new String[] {"a", "b"}, 2000),
               "text:a+b;number:1", "2000 calls in one frame, nothing held");
        RouteProbe.failures.clear();
        expect(RouteProbe.callThenCollect(TARGETS, "fail", "(Ljava/lang/String;)Ljava/lang/String;",
                                          new String[] {"again"}, 200),
               "failed;number:1", "200 failing calls in one frame, nothing held");
        check(RouteProbe.failures.size() == 200, "each failing call reported");
    }

    private static byte[] bytes(int... values) {
        byte[] out = new byte[values.length];
        for (int i = 0; i < values.length; ++i) {
            out[i] = (byte) values[i];
        }
        return out;
    }

    /** UTF-8 into Java: valid texts unchanged, each malformed sequence one U+FFFD. */
    private static void utf8IntoJava() {
        final Object[][] cases = {
            {bytes(0x61, 0xE6, 0xBC, 0x94, 0xF0, 0x9F, 0x8E, 0xAE), "a演🎮"},
            {bytes(0x61, 0x00, 0x62), "a\u0000b"},
            {bytes(0xFF, 0x61), "\uFFFDa"},
            {bytes(0xC0, 0x80), "\uFFFD\uFFFD"},
            {bytes(0xE6, 0xBC), "\uFFFD"},
            {bytes(0xED, 0xA0, 0x80), "\uFFFD\uFFFD\uFFFD"},
            {bytes(0xF4, 0x90, 0x80, 0x80), "\uFFFD\uFFFD\uFFFD\uFFFD"},
            {bytes(0xF0, 0x9F, 0x8E), "\uFFFD"},
            {bytes(0x80, 0x62), "\uFFFDb"},
            {bytes(0xE6, 0x61), "\uFFFDa"},
        };
        for (Object[] row : cases) {
            String got = RouteProbe.fromUtf8((byte[]) row[0]);
            expect(escape(got), escape((String) row[1]), "from UTF-8 " + Arrays.toString((byte[]) row[0]));
        }
    }

    /** Java texts out as UTF-8: supplementary characters whole, lone surrogates U+FFFD. */
    private static void utf8OutOfJava() {
        final String[][] cases = {
            {"a演🎮", "a演🎮"},
            {"a\u0000b", "a\u0000b"},
            {"x\uD800y", "x\uFFFDy"},
            {"\uDC00", "\uFFFD"},
            {"\uD83C", "\uFFFD"},
            {"", ""},
        };
        for (String[] row : cases) {
            byte[] got = RouteProbe.toUtf8(row[0]);
            check(Arrays.equals(got, row[1].getBytes(StandardCharsets.UTF_8)),
                  "to UTF-8 " + escape(row[0]));
        }
    }

    private static String escape(String text) {
        StringBuilder out = new StringBuilder();
        for (char c : text.toCharArray()) {
            out.append(c < 0x20 || c > 0x7E ? String.format("\\u%04X", (int) c) : String.valueOf(c));
        }
        return out.toString();
    }

    public static void main(String[] args) {
        System.load(args[0]);
        returnTypes();
        nullArgument();
        failures();
        throwingReporter();
        localReferencesFreed();
        utf8IntoJava();
        utf8OutOfJava();
        if (failed != 0) {
            System.err.println(failed + " checks failed");
            System.exit(1);
        }
        System.out.println("all Java route checks passed");
    }
}
