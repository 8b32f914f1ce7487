// The layer factory: members that no constructor names start at zero, false or null, even where
// the memory held other bytes before (a freed screen's), in optimised builds too.
#include "support/harness.h"

#include "shell/Factory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>

namespace {

class Probe : public engine::Layer {
public:
    Probe() : named(7) {}
    bool init() override { return Layer::init(); }
    int named;
    int count;
    bool flag;
    void* pointer;
    float scale;
};

TEST(LayerFactory, ZeroFillsWhatTheConstructorLeaves) {
    testing_support::Harness harness(768, 1024);
    for (int round = 0; round < 20; ++round) {
        // Garbage where the next object is likely to be placed.
        void* junk = ::operator new(sizeof(Probe));
        std::memset(junk, 0xA5, sizeof(Probe));
        ::operator delete(junk);
        Probe* probe = makeZeroFilled<Probe>();
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe->named, 7);
        EXPECT_EQ(probe->count, 0);
        EXPECT_FALSE(probe->flag);
        EXPECT_EQ(probe->pointer, nullptr);
        EXPECT_EQ(probe->scale, 0.0f);
        harness.step();  // the pool lets it go
    }
}

}  // namespace
