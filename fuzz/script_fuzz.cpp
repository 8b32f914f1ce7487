// libFuzzer target for the script reader and player. An accepted script is played for a few
// hundred frames against a target that checks the one pointer: never pressed while it is down.
// A refused one must say why in one short printable line.
#include "fuzz_check.h"
#include "script.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using fuzz_check::require;

constexpr int kFrames = 600;

class PointerCheck final : public app::ScriptTarget {
public:
    void touchBegan(engine::Vec2) override {
        require(!down_);
        down_ = true;
    }
    void touchMoved(engine::Vec2) override {}
    void touchEnded(engine::Vec2) override { down_ = false; }
    void keyBack() override {}
    void background() override {}
    void foreground() override {}

private:
    bool down_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::optional<app::Script> script = app::parseScript(text, "fuzz.txt", error);
    if (!script) {
        require(error.rfind("fuzz.txt:", 0) == 0 && fuzz_check::isShortPrintable(error, 600));
        return 0;
    }
    for (size_t i = 1; i < script->events.size(); ++i) require(script->events[i - 1].t <= script->events[i].t + 1e-9);
    app::ScriptPlayer player(std::move(script->events));
    PointerCheck pointer;
    for (int frame = 0; frame < kFrames && !player.finished(); ++frame) player.deliver(frame / 60.0, pointer);
    return 0;
}
