// random.h: the one generator behind everything drawn at random.
//
// A small permuted congruential generator (64-bit state, 32-bit output). The same seed always
// gives the same sequence, so a run is repeatable; the host sets the seed at start (before that
// the generator behaves as if seeded with 0). Random choices take next() modulo the number of
// choices. Engine thread only.
#pragma once

#include <cstdint>

namespace engine::random {

void seed(uint32_t value);
uint32_t next();

}  // namespace engine::random
