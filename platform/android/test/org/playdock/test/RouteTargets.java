// Static methods for the route probe to call: each return type the route knows, a method
// that throws, and texts that test both directions of the conversion.
package org.playdock.test;

import java.lang.ref.WeakReference;
import java.util.ArrayList;
import java.util.List;

public final class RouteTargets {
    static final List<String> calls = new ArrayList<>();
    /** Objects the route made or received, which nothing must hold once a call returns. */
    static final List<WeakReference<Object>> tracked = new ArrayList<>();

    private RouteTargets() {}

    public static void record(String first, String second) {
        calls.add(first + "|" + second);
    }

    static void track(Object... objects) {
        for (Object object : objects) {
            tracked.add(new WeakReference<>(object));
        }
    }

    public static String join(String first, String second) {
        String joined = first + "+" + second;
        track(first, second, joined);
        return joined;
    }

    public static String nothing() {
        return null;
    }

    public static int getPoint() {
        return 42;
    }

    public static boolean yes() {
        return true;
    }

    public static long big() {
        return 1L << 40;
    }

    public static double half() {
        return 0.5;
    }

    public static char letter() {
        return 'A';
    }

    public static Object notText() {
        return new ArrayList<String>();
    }

    public static String fail(String message) {
        IllegalArgumentException error = new IllegalArgumentException(message);
        track(message, error);
        throw error;
    }

    /** Whether every tracked object has been collected; forgets them. */
    public static boolean allCollected() throws InterruptedException {
        boolean collected = false;
        for (int attempt = 0; attempt < 20 && !collected; ++attempt) {
            System.gc();
            collected = tracked.stream().allMatch(reference -> reference.get() == null);
            if (!collected) {
                Thread.sleep(10);
            }
        }
        tracked.clear();
        return collected;
    }

    // A method whose name lies outside the Basic Multilingual Plane.
    public static String \uD835\uDC65() {
        return "x";
    }
}
