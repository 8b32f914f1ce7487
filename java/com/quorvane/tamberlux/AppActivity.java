package com.quorvane.tamberlux;

import java.io.IOException;
import java.io.InputStream;
import java.net.URI;
import java.net.URISyntaxException;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;

/**
 * The app's activity as the game sees it: the static methods the game calls and the natives
 * through which the app answers. Calls return at once; the advert network, the video player, the
 * share sheet and the link opener answer later from the worker thread, as on a phone, in the
 * order they were asked. Their delays are game time (see Desktop): an answer due at t is sent
 * when the host advances the clock to t or past it. The banner is cached: its answers are due at
 * once, so they go out at the next advance, in call order.
 */
public final class AppActivity {
    private AppActivity() {}

    static final long ANSWER_MS = 200;  // the advert network answers isAvailAd
    static final long LOAD_MS = 100;    // an interstitial advert loads
    static final long VIDEO_MS = 1500;  // the rewarded video plays
    static final long ADVERT_MS = 700;  // the interstitial advert stays up

    private static boolean bannerUp;  // guarded by AppActivity.class
    private static volatile String checkScreen = "";

    /** A freshly started activity: no banner up, no screen asking. */
    static synchronized void restart() {
        bannerUp = false;
        checkScreen = "";
    }

    // --- natives of the game ----------------------------------------------------------------
    public static native void myCppFunction();
    public static native void myInternetMessage();
    public static native void AvailAd();
    public static native void NotAvailAd();
    public static native void ShowBannerAd();
    public static native void HideBannerAd();
    public static native void initGameViaNative();

    // --- called by the game -----------------------------------------------------------------

    /** Shows the network banner; the network answers ShowBannerAd, or HideBannerAd without one. */
    public static void showAd() {
        Desktop.record("AppActivity", "showAd");
        if (!Desktop.networkBanner || Desktop.offline) {
            Desktop.later(0, "showAd", () -> Desktop.callNative("HideBannerAd", AppActivity::HideBannerAd));
            return;
        }
        synchronized (AppActivity.class) {
            if (bannerUp) return;
            bannerUp = true;
        }
        Desktop.later(0, "showAd", () -> Desktop.callNative("ShowBannerAd", AppActivity::ShowBannerAd));
    }

    /** Takes the network banner down (answered with HideBannerAd when one was up). */
    public static void hideAd() {
        Desktop.record("AppActivity", "hideAd");
        synchronized (AppActivity.class) {
            if (!bannerUp) return;
            bannerUp = false;
        }
        Desktop.later(0, "hideAd", () -> Desktop.callNative("HideBannerAd", AppActivity::HideBannerAd));
    }

    /** Shows an interstitial advert when one is ready; after "closeApp" the app then finishes. */
    public static void loadAdmob() {
        Desktop.record("AppActivity", "loadAdmob");
        final boolean closing = "closeApp".equals(checkScreen);
        checkScreen = "";
        final Runnable finish = () -> {
            Desktop.log("the app finishes");
            Desktop.callNative("endGame", Feedback::endGame);
        };
        if (!Desktop.advertAvailable()) {
            Desktop.log("no interstitial advert to show");
            if (closing) Desktop.later(0, "loadAdmob", finish);
            return;
        }
        Desktop.later(LOAD_MS, "loadAdmob", () -> {
            Desktop.log("interstitial advert shown");
            if (closing) Desktop.later(ADVERT_MS, "loadAdmob", () -> {
                Desktop.log("interstitial advert closed");
                finish.run();
            });
        });
    }

    /** Asks whether an advert is ready; answered later through AvailAd or NotAvailAd. */
    public static void isAvailAd() {
        Desktop.record("AppActivity", "isAvailAd");
        Desktop.later(ANSWER_MS, "isAvailAd", () -> {
            if (Desktop.advertAvailable()) Desktop.callNative("AvailAd", AppActivity::AvailAd);
            else Desktop.callNative("NotAvailAd", AppActivity::NotAvailAd);
        });
    }

    /** Plays a rewarded video; watched to the end, the reward goes to the game (myCppFunction). */
    public static void FaceBook_Reward() {
        Desktop.record("AppActivity", "FaceBook_Reward");
        if (!Desktop.advertAvailable()) {
            Desktop.later(ANSWER_MS, "FaceBook_Reward",
                    () -> Desktop.callNative("myInternetMessage", AppActivity::myInternetMessage));
            return;
        }
        Desktop.log("rewarded video plays");
        Desktop.later(VIDEO_MS, "FaceBook_Reward", () -> {
            if (Desktop.declineVideo) {
                Desktop.log("the player closed the video before its end: no reward");
                return;
            }
            Desktop.log("rewarded video watched");
            Desktop.callNative("myCppFunction", AppActivity::myCppFunction);
        });
    }

    /** Shares the photo "RenderedImage.jpg" of the writable folder (into the shared-pictures folder). */
    public static void ShareImageJNI() {
        Desktop.record("AppActivity", "ShareImageJNI");
        Desktop.later(0, "ShareImageJNI", AppActivity::sharePicture);
    }

    /** Opens a store or web page. */
    public static void showMoreApps(String link) {
        Desktop.record("AppActivity", "showMoreApps", link);
        openLink(link);
    }

    /** Remembers which screen asks for the next advert ("closeApp": the title's exit). */
    public static void setValueForCheckScreen(String screen) {
        Desktop.record("AppActivity", "setValueForCheckScreen", screen);
        checkScreen = screen == null ? "" : screen;
    }

    /** Starts the advert network with the application key. */
    public static void loadApp(String key, String second, String third) {
        Desktop.record("AppActivity", "loadApp", key, second, third);
        Desktop.log("advert network started with the application key " + key);
    }

    // --- the phone's share sheet and link opener -----------------------------------------------

    private static void sharePicture() {
        Path writable = Desktop.writable;
        if (writable == null) {
            Desktop.log("ShareImageJNI: no writable folder is set; nothing shared");
            return;
        }
        Path source = writable.resolve("RenderedImage.jpg");
        try {
            if (!isJpeg(source)) {
                Desktop.log("ShareImageJNI: " + source + " is missing or not a JPEG picture; nothing shared");
                return;
            }
            Path folder = Desktop.sharedPictures;
            if (folder == null) {
                Path parent = writable.toAbsolutePath().normalize().getParent();
                folder = (parent != null ? parent : writable).resolve("shared-pictures");
            }
            Files.createDirectories(folder);
            Path target = folder.resolve("RenderedImage.jpg");
            Path part = Files.createTempFile(folder, ".RenderedImage", ".part");
            try {
                Files.copy(source, part, StandardCopyOption.REPLACE_EXISTING);
                Files.move(part, target, StandardCopyOption.REPLACE_EXISTING, StandardCopyOption.ATOMIC_MOVE);
            } finally {
                Files.deleteIfExists(part);
            }
            Desktop.log("ShareImageJNI: shared " + source + " as " + target);
        } catch (IOException | RuntimeException e) {
            Desktop.log("ShareImageJNI: nothing shared: " + e);
        }
    }

    private static boolean isJpeg(Path file) throws IOException {
        if (!Files.isRegularFile(file)) return false;
        try (InputStream in = Files.newInputStream(file)) {
            byte[] head = in.readNBytes(3);
            return head.length == 3 && (head[0] & 0xFF) == 0xFF && (head[1] & 0xFF) == 0xD8 && (head[2] & 0xFF) == 0xFF;
        }
    }

    /**
     * Opens an http or https link with the desktop's opener (in window mode, when links are to be
     * opened at all); false when it is not opened.
     */
    static boolean openLink(String link) {
        if (!Desktop.openLinks || !Desktop.windowMode) return false;
        URI uri;
        try {
            uri = new URI(link);
        } catch (URISyntaxException | NullPointerException e) {
            Desktop.log("not opened, not a valid link: " + link);
            return false;
        }
        String scheme = uri.getScheme() == null ? "" : uri.getScheme().toLowerCase(java.util.Locale.ROOT);
        if (!(scheme.equals("http") || scheme.equals("https")) || uri.getHost() == null) {
            Desktop.log("not opened, only http and https links are: " + link);
            return false;
        }
        final String url = uri.toASCIIString();
        Desktop.later(0, "open link", () -> {
            try {
                // The link is one argument of the opener; no shell sees it.
                new ProcessBuilder("xdg-open", url)
                        .redirectOutput(ProcessBuilder.Redirect.DISCARD)
                        .redirectError(ProcessBuilder.Redirect.DISCARD)
                        .start();
                Desktop.log("opened with xdg-open: " + url);
            } catch (IOException e) {
                Desktop.log("cannot open " + url + ": " + e.getMessage());
            }
        });
        return true;
    }
}
