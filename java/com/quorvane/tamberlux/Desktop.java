package com.quorvane.tamberlux;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.Executors;
import java.util.concurrent.ScheduledExecutorService;
import java.util.concurrent.TimeUnit;

/**
 * What stands in for the phone around the Java side: its settings (see DesktopLauncher.configure),
 * the record of every call into it, its log and the worker thread on which the advert network,
 * the video player and the share sheet answer.
 */
final class Desktop {
    private Desktop() {}

    static volatile boolean offline = false;
    static volatile boolean advertReady = true;
    static volatile boolean declineVideo = false;
    static volatile boolean networkBanner = true;
    static volatile boolean openLinks = false;
    static volatile boolean windowMode = false;
    static volatile boolean log = true;
    static volatile Path writable = null;
    static volatile Path sharedPictures = null;

    private static final long START = System.nanoTime();
    private static final List<String[]> calls = new ArrayList<>();
    private static final String[][] NONE = new String[0][];
    private static ScheduledExecutorService worker;

    /** An advert can be shown: one is ready and the device is online. */
    static boolean advertAvailable() {
        return advertReady && !offline;
    }

    /** Records a call into the Java side and logs it. */
    static void record(String cls, String method, String... args) {
        String[] rec = new String[3 + args.length];
        rec[0] = String.format(java.util.Locale.ROOT, "%.3f", (System.nanoTime() - START) / 1e6);
        rec[1] = cls;
        rec[2] = method;
        StringBuilder line = new StringBuilder(cls).append('.').append(method).append('(');
        for (int i = 0; i < args.length; i++) {
            rec[3 + i] = args[i] == null ? "" : args[i];
            if (i > 0) line.append(", ");
            line.append('"');
            rec[3 + i].codePoints().forEach(c -> {
                if (c < 0x20 || c == 0x7F) line.append(String.format("\\u%04x", c));
                else line.appendCodePoint(c);
            });
            line.append('"');
        }
        synchronized (calls) {
            calls.add(rec);
        }
        log(line.append(')').toString());
    }

    static String[][] drain() {
        synchronized (calls) {
            if (calls.isEmpty()) return NONE;
            String[][] all = calls.toArray(NONE);
            calls.clear();
            return all;
        }
    }

    static void log(String line) {
        if (log) System.err.print("java: " + line + "\n");
    }

    /** Runs the work on the worker thread after the delay; what it throws is logged. */
    static void later(long millis, String what, Runnable work) {
        Runnable guarded = () -> {
            try {
                work.run();
            } catch (Throwable t) {
                log(what + " failed: " + t);
            }
        };
        synchronized (Desktop.class) {
            if (worker == null) {
                worker = Executors.newSingleThreadScheduledExecutor(r -> {
                    Thread t = new Thread(r, "tamberlux-java");
                    t.setDaemon(true);
                    return t;
                });
            }
            worker.schedule(guarded, millis, TimeUnit.MILLISECONDS);
        }
    }

    /** Calls a native of the game, as the phone's app does from its own thread. */
    static void callNative(String name, Runnable nativeCall) {
        log("-> " + name);
        try {
            nativeCall.run();
        } catch (UnsatisfiedLinkError e) {
            log(name + ": the native library is not loaded (" + e.getMessage() + ")");
        }
    }

    /** Stops the worker; work still waiting is dropped. */
    static void shutdown() {
        ScheduledExecutorService w;
        synchronized (Desktop.class) {
            w = worker;
            worker = null;
        }
        if (w == null) return;
        w.shutdownNow();
        try {
            w.awaitTermination(2, TimeUnit.SECONDS);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }
}
