// The layer factory: a new screen starts from the zeros its members declare, whatever bytes the
// memory held before (a freed screen's), in optimised builds too. The memory is dirtied twice
// over: a freed block of the screen's size filled with junk (the allocator hands it back next),
// and under AddressSanitizer every new block comes filled with junk anyway.
#include "support/harness.h"

#include "courses/okonomiyaki/Okonomiyaki_Level2.h"
#include "courses/sushi/Sushi_Level2.h"
#include "courses/sushi/Sushi_Level4.h"
#include "courses/takoyaki/Takoyaki_Level3.h"
#include "courses/tempura/Tempura_Level3_1.h"
#include "courses/tempura/Tempura_Level3_5.h"
#include "courses/tempura/Tempura_Level6.h"
#include "decoration/Decoration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace {

// Leaves a freed block of `size` bytes of junk where the next allocation of that size lands.
void dirtyFreedBlock(size_t size) {
    void* junk = ::operator new(size);
    std::memset(junk, 0xA5, size);
    asm volatile("" : : "r"(junk) : "memory");  // the fill must reach memory
    ::operator delete(junk);
}

template <class T>
LevelScreen* dirtyMade() {
    dirtyFreedBlock(sizeof(T));
    return T::create();
}

struct ScreenCase {
    const char* name;
    std::function<LevelScreen*()> make;
};

TEST(LayerFactory, ScreenCountersStartAtZeroOverDirtiedMemory) {
    testing_support::Harness harness(768, 1024);
    harness.skipDraws();
    const std::vector<ScreenCase> cases = {
        {"Sushi_Level2", dirtyMade<Sushi_Level2>},       {"Sushi_Level4", dirtyMade<Sushi_Level4>},
        {"Tempura_Level3_1", dirtyMade<Tempura_Level3_1>}, {"Tempura_Level3_5", dirtyMade<Tempura_Level3_5>},
        {"Tempura_Level6", dirtyMade<Tempura_Level6>},   {"Okonomiyaki_Level2", dirtyMade<Okonomiyaki_Level2>},
        {"Takoyaki_Level3", dirtyMade<Takoyaki_Level3>}, {"Decoration", dirtyMade<Decoration>},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 3; ++round) {
            engine::RefPtr<LevelScreen> s(c.make());
            ASSERT_NE(s.get(), nullptr);
            EXPECT_EQ(s->getStepCounter(), 0);
            EXPECT_EQ(s->getSubStepCounter(), 0);
            EXPECT_EQ(s->getToolPicked(), 0);
            EXPECT_EQ(s->getTouchEndCount(), 0);
            EXPECT_EQ(s->getTaskNumber(), 0);
            EXPECT_EQ(s->getSoundLock(), 0);
            EXPECT_EQ(s->getActiveIndex(), -1);
            s = nullptr;
            harness.step();  // the pool lets it go
        }
    }
}

}  // namespace
