// Pixel checks shared by the tests that read pictures back: the RGBA of an image's pixel counted
// from the bottom row (GL's order), and a colour match within a tolerance per channel that says
// what it got when it fails.
#pragma once

#include <engine/image.h>
#include <engine/math.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace testing_support {

inline engine::Color4B pixelAt(const engine::Image& img, int x, int yFromBottom) {
    const uint8_t* p =
        img.getData() + (size_t(img.getHeight() - 1 - yFromBottom) * size_t(img.getWidth()) + size_t(x)) * 4;
    return {p[0], p[1], p[2], p[3]};
}

inline ::testing::AssertionResult colorNear(engine::Color4B got, engine::Color4B want, int tol) {
    if (std::abs(got.r - want.r) <= tol && std::abs(got.g - want.g) <= tol && std::abs(got.b - want.b) <= tol &&
        std::abs(got.a - want.a) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << int(got.r) << "," << int(got.g) << "," << int(got.b) << "," << int(got.a)
                                         << " want " << int(want.r) << "," << int(want.g) << "," << int(want.b) << ","
                                         << int(want.a);
}

}  // namespace testing_support
