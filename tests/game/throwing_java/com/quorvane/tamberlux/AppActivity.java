package com.quorvane.tamberlux;

/**
 * A Java side whose every method throws, for the bridge's exception handling. ShareImageJNI is
 * left out on purpose: a missing method is skipped without a word.
 */
public final class AppActivity {
    private AppActivity() {}

    private static RuntimeException fail(String method) {
        return new IllegalStateException(method + " refused");
    }

    public static void showAd() { throw fail("showAd"); }
    public static void hideAd() { throw fail("hideAd"); }
    public static void loadAdmob() { throw fail("loadAdmob"); }
    public static void isAvailAd() { throw fail("isAvailAd"); }
    public static void FaceBook_Reward() { throw fail("FaceBook_Reward"); }
    public static void showMoreApps(String link) { throw fail("showMoreApps " + link); }
    public static void setValueForCheckScreen(String screen) { throw fail("setValueForCheckScreen " + screen); }
    public static void loadApp(String key, String second, String third) { throw fail("loadApp " + key); }
}
