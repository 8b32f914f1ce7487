package com.quorvane.tamberlux;

import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.PriorityQueue;
import java.util.concurrent.ExecutionException;
import java.util.concurrent.ExecutorService;
import java.util.concurrent.Executors;
import java.util.concurrent.Future;
import java.util.concurrent.TimeUnit;

/**
 * What stands in for the phone around the Java side: its settings (see DesktopLauncher.configure),
 * the record of every call into it, its log and the worker thread on which the advert network,
 * the video player and the share sheet answer.
 *
 * Time: the Java side has no clock of its own; it keeps the game's. Work for later waits in a
 * queue keyed on game time and runs only when the host advances the clock (advance, once a
 * frame): every task due by then runs on the worker thread, in order of its time, then of its
 * asking, and advance returns when all of them have run. A task runs at its own time: what it
 * asks for later counts from there. Between advances the clock stands at the time of the frame
 * that runs, so a call made in a frame schedules from that frame's start.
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

    /** Game time within which a task counts as due (sums of frame times are not exact). */
    private static final double SLACK = 1e-6;

    private static final List<String[]> calls = new ArrayList<>();
    private static final String[][] NONE = new String[0][];

    private record Task(double due, long order, Runnable work) {}

    // Guarded by Desktop.class.
    private static double now = 0;  // game seconds
    private static long asked = 0;
    private static final PriorityQueue<Task> queue = new PriorityQueue<>((a, b) ->
            a.due != b.due ? Double.compare(a.due, b.due) : Long.compare(a.order, b.order));
    private static ExecutorService worker;

    /** An advert can be shown: one is ready and the device is online. */
    static boolean advertAvailable() {
        return advertReady && !offline;
    }

    /** Records a call into the Java side and logs it. */
    static void record(String cls, String method, String... args) {
        String[] rec = new String[3 + args.length];
        // As "%.3f" would write it, without the formatter's start-up cost on the first call.
        rec[0] = java.math.BigDecimal.valueOf(clock() * 1e3).setScale(3, java.math.RoundingMode.HALF_UP).toPlainString();
        rec[1] = cls;
        rec[2] = method;
        StringBuilder line = new StringBuilder(cls).append('.').append(method).append('(');
        for (int i = 0; i < args.length; i++) {
            rec[3 + i] = args[i] == null ? "" : args[i];
            if (i > 0) line.append(", ");
            line.append('"');
            for (int k = 0; k < rec[3 + i].length(); ) {
                final int c = rec[3 + i].codePointAt(k);
                k += Character.charCount(c);
                if (c < 0x20 || c == 0x7F) line.append(String.format("\\u%04x", c));
                else line.appendCodePoint(c);
            }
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

    /** The game time the Java side stands at, in seconds. */
    static synchronized double clock() {
        return now;
    }

    /** Queues the work for the worker thread, due millis of game time from now; what it throws is logged. */
    static void later(long millis, String what, Runnable work) {
        Runnable guarded = () -> {
            try {
                work.run();
            } catch (Throwable t) {
                log(what + " failed: " + t);
            }
        };
        synchronized (Desktop.class) {
            queue.add(new Task(now + millis / 1e3, asked++, guarded));
        }
    }

    /**
     * Moves the clock on to the game time t (seconds; an earlier time or NaN leaves it where it
     * is) and runs every task due by then on the worker thread; returns when they have all run.
     */
    static void advance(double t) {
        ExecutorService w;
        synchronized (Desktop.class) {
            if (!(t > now)) t = now;
            Task next = queue.peek();
            if (next == null || next.due > t + SLACK) {
                now = t;
                return;
            }
            if (worker == null) {
                worker = Executors.newSingleThreadExecutor(r -> {
                    Thread thread = new Thread(r, "tamberlux-java");
                    thread.setDaemon(true);
                    return thread;
                });
            }
            w = worker;
        }
        final double until = t;
        Future<?> done = w.submit(() -> runDue(until));
        try {
            done.get();
        } catch (ExecutionException e) {
            log("advance failed: " + e.getCause());
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    // On the worker: the due tasks one by one, each at its own time, then the clock at t.
    private static void runDue(double t) {
        while (true) {
            Task next;
            synchronized (Desktop.class) {
                next = queue.peek();
                if (next == null || next.due > t + SLACK) {
                    now = Math.max(now, t);
                    return;
                }
                queue.poll();
                now = Math.max(now, next.due);
            }
            next.work.run();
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

    /** Starts afresh: the clock at 0 and nothing waiting. */
    static synchronized void restart() {
        queue.clear();
        now = 0;
    }

    /** Stops the worker; work still waiting is dropped. */
    static void shutdown() {
        ExecutorService w;
        synchronized (Desktop.class) {
            queue.clear();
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
