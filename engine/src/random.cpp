/*
 * Produces a repeatable sequence of 32-bit numbers with a PCG generator. seed() restarts the one
 * shared state, and next() advances it and scrambles the value it had before the step. The state
 * has no lock, so calls must not overlap between threads.
 */
#include <engine/random.h>

namespace engine::random {
namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1442695040888963407ULL;  // odd: one fixed stream

struct Generator {
    uint64_t state = 0;

    void reseed(uint32_t value) {
        state = 0;
        step();
        state += value;
        step();
    }
    void step() { state = state * kMultiplier + kIncrement; }
    uint32_t output(uint64_t s) const {
        uint32_t xorshifted = static_cast<uint32_t>(((s >> 18u) ^ s) >> 27u);
        uint32_t rot = static_cast<uint32_t>(s >> 59u);
        // Rotates right by rot, 0 to 31. The mask turns the left shift of 32 at rot 0 into 0, as a
        // shift by the full width is undefined.
        return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
    }
};

Generator& generator() {
    static Generator g = [] {
        Generator fresh;
        // Without a call to seed(), the sequence is that of seed 0.
        fresh.reseed(0);
        return fresh;
    }();
    return g;
}

}  // namespace

void seed(uint32_t value) { generator().reseed(value); }

uint32_t next() {
    Generator& g = generator();
    uint64_t old = g.state;
    g.step();
    return g.output(old);
}

}  // namespace engine::random
