// The Java side of the route probe: native calls into the Java static-call route, and the
// failure reports the route makes, recorded.
package org.playdock.test;

import java.util.ArrayList;
import java.util.List;

final class RouteProbe {
    /** One failure report of the route. */
    static final class Failure {
        final String className;
        final String methodName;
        final String signature;
        final Class<?> errorClass;

        Failure(String className, String methodName, String signature, Throwable error) {
            // Copies, so that the route's own strings stay collectable.
            this.className = new String(className);
            this.methodName = new String(methodName);
            this.signature = new String(signature);
            this.errorClass = error == null ? null : error.getClass();
        }
    }

    static final List<Failure> failures = new ArrayList<>();
    /** When set, the next reports throw after being recorded. */
    static boolean reporterThrows;

    private RouteProbe() {}

    /** Calls the route `times` times in one native frame; the last call's outcome. */
    static native String call(String className, String methodName, String signature,
                              String[] args, int times);

    /**
     * Calls the route `times` times, then, in the same native frame, RouteTargets.allCollected
     * through the route; "outcome;number:1" when nothing the calls made is still held.
     */
    static native String callThenCollect(String className, String methodName,
                                         String signature, String[] args, int times);

    /** The Java string of bytes taken as UTF-8. */
    static native String fromUtf8(byte[] bytes);

    /** The UTF-8 bytes of a Java string. */
    static native byte[] toUtf8(String text);

    // Called by the route for each failed call.
    private static void reportJavaCallFailure(String className, String methodName,
                                              String signature, Throwable error) {
        failures.add(new Failure(className, methodName, signature, error));
        RouteTargets.track(className, methodName, signature);
        if (reporterThrows) {
            throw new IllegalStateException("a reporter that throws");
        }
    }
}
