package com.quorvane.tamberlux;

/** Owner of the game's native that ends it. */
public final class Feedback {
    private Feedback() {}

    /** Tells the game to end. */
    public static native void endGame();
}
