package com.quorvane.tamberlux;

import java.nio.file.InvalidPathException;
import java.nio.file.Path;

/**
 * Starts the Java side on the desktop, where the native launcher made the JVM: it is configured,
 * then loads the game's native library (whose JNI_OnLoad receives the VM) and, as the phone's
 * activity does when it starts, calls initGameViaNative.
 *
 * Time is the game's: the host calls advance(t) once a frame with the game time at which the
 * frame starts, and every answer due by then is sent from the worker thread before advance
 * returns (see Desktop). Launching starts the clock at 0.
 *
 * Settings (configure(key, value); booleans are "true" or "false"):
 *   offline        false  the device has no connection (isConnected false, no adverts)
 *   advertReady    true   the advert network has an advert to show
 *   declineVideo   false  the player closes the rewarded video before its end
 *   networkBanner  true   the advert network has a banner
 *   openLinks      false  links are opened with the desktop's opener (in window mode only)
 *   windowMode     false  the game runs in a window
 *   log            true   every call is logged to stderr
 *   writable       -      the game's writable folder (where "RenderedImage.jpg" is)
 *   sharedPictures -      where shared pictures go; "" or unset: "shared-pictures" next to writable
 */
public final class DesktopLauncher {
    private DesktopLauncher() {}

    /** False for an unknown key or a bad value (logged; the setting stays as it was). */
    public static boolean configure(String key, String value) {
        if (key == null || value == null) return false;
        switch (key) {
            case "offline": return flag(key, value, v -> Desktop.offline = v);
            case "advertReady": return flag(key, value, v -> Desktop.advertReady = v);
            case "declineVideo": return flag(key, value, v -> Desktop.declineVideo = v);
            case "networkBanner": return flag(key, value, v -> Desktop.networkBanner = v);
            case "openLinks": return flag(key, value, v -> Desktop.openLinks = v);
            case "windowMode": return flag(key, value, v -> Desktop.windowMode = v);
            case "log": return flag(key, value, v -> Desktop.log = v);
            case "writable": return folder(key, value, p -> Desktop.writable = p);
            case "sharedPictures": return folder(key, value, p -> Desktop.sharedPictures = p);
            default:
                Desktop.log("unknown setting " + key);
                return false;
        }
    }

    /** Loads the native library (an absolute path; "" when the game's code is already bound). */
    public static void launch(String libraryPath) {
        if (libraryPath != null && !libraryPath.isEmpty()) {
            System.load(libraryPath);
            Desktop.log("loaded " + libraryPath);
        }
        Desktop.restart();
        AppActivity.restart();
        Desktop.later(0, "initGameViaNative",
                () -> Desktop.callNative("initGameViaNative", AppActivity::initGameViaNative));
    }

    /**
     * The game time is now t seconds: what is due by then runs on the worker thread, and this
     * returns when it has all run. Once a frame, from the engine thread.
     */
    public static void advance(double t) {
        Desktop.advance(t);
    }

    /** The engine's link opener: logs the link and opens it as showMoreApps does; false if not opened. */
    public static boolean openUrl(String url) {
        Desktop.log("open URL " + url);
        return AppActivity.openLink(url);
    }

    /** The calls recorded since the last drain: {game time in milliseconds, class, method, arguments...}. */
    public static String[][] drainCalls() {
        return Desktop.drain();
    }

    /** Ends the worker thread; what it still had to do is dropped. */
    public static void shutdown() {
        Desktop.shutdown();
    }

    private interface Setter<T> {
        void set(T value);
    }

    private static boolean flag(String key, String value, Setter<Boolean> setter) {
        if (!value.equals("true") && !value.equals("false")) {
            Desktop.log("setting " + key + ": expected true or false, not " + value);
            return false;
        }
        setter.set(value.equals("true"));
        return true;
    }

    private static boolean folder(String key, String value, Setter<Path> setter) {
        try {
            setter.set(value.isEmpty() ? null : Path.of(value));
            return true;
        } catch (InvalidPathException e) {
            Desktop.log("setting " + key + ": not a folder: " + value);
            return false;
        }
    }
}
