package com.quorvane.tamberlux;

/** The device's connectivity test. */
public final class Connectivity {
    private Connectivity() {}

    /** True when the device is online (false with the offline setting). */
    public static boolean isConnected() {
        Desktop.record("Connectivity", "isConnected");
        return !Desktop.offline;
    }
}
