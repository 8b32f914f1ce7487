package com.quorvane.tamberlux;

/** A connectivity test that throws instead of answering. */
public final class Connectivity {
    private Connectivity() {}

    public static boolean isConnected() {
        throw new IllegalStateException("isConnected refused");
    }
}
