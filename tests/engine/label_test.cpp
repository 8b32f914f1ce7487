// Labels: the text box, the font fallback and the pixels drawn.
#include "support/harness.h"

#include <engine/files.h>
#include <engine/label.h>
#include <engine/log.h>

#include <string>
#include <vector>

using namespace engine;
using testing_support::Harness;

namespace {

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

// Lit columns (any channel above 128) between rows y0 and y1 (world, origin lower left).
std::vector<int> litColumns(Harness& h, int y0, int y1) {
    const auto px = h.frame();
    const int w = int(h.director().getVisibleSize().width), ht = int(h.director().getVisibleSize().height);
    std::vector<int> cols;
    for (int x = 0; x < w; ++x)
        for (int y = y0; y < y1; ++y) {
            // The frame holds four bytes a pixel with the top row first, while y counts up from
            // the bottom, so the row is flipped: on a screen 128 high, y 10 reads row 117.
            const uint8_t* p = &px[(size_t(ht - 1 - y) * size_t(w) + size_t(x)) * 4];
            if (p[0] > 128 || p[1] > 128 || p[2] > 128) {
                cols.push_back(x);
                // One lit pixel is enough. Leaving here lists each column once and in rising
                // order, so front() and back() are the leftmost and rightmost lit columns.
                break;
            }
        }
    return cols;
}

}  // namespace

TEST(Label, ContentSizeIsTheTextBox) {
    Harness h(64, 64, false);
    RefPtr<Label> l(Label::create("a", kFallbackFont, 20));
    const Size one = l->getContentSize();
    EXPECT_GT(one.width, 5);
    EXPECT_GT(one.height, 18);
    EXPECT_LT(one.height, 30);

    l->setString("abc");
    EXPECT_GT(l->getContentSize().width, 2.5f * one.width);
    EXPECT_EQ(l->getContentSize().height, one.height);

    l->setString("abc\nabc");
    // The box is as wide as its widest line; a second line of the same text adds only height.
    EXPECT_EQ(l->getContentSize().width, Label::create("abc", kFallbackFont, 20)->getContentSize().width);
    EXPECT_GT(l->getContentSize().height, 1.8f * one.height);

    l->setFontSize(40);
    EXPECT_GT(l->getContentSize().height, 3.6f * one.height);

    l->setString("");
    EXPECT_EQ(l->getContentSize(), (Size{0, 0}));
    EXPECT_EQ(l->getTexture(), nullptr);

    // Malformed UTF-8 still lays out (as replacement characters), never crashes.
    l->setString(std::string("ok\xff\xc3", 4));
    // 0xff never occurs in UTF-8, and 0xc3 opens a two-byte character that the end of the string
    // cuts off, so two kinds of bad input are covered.
    EXPECT_GT(l->getContentSize().width, 0);
}

TEST(Label, MissingFontFallsBackWithOneLogLine) {
    Harness h(64, 64, false);
    testing::internal::CaptureStderr();
    RefPtr<Label> a(Label::create("100", "fonts/NO_SUCH_FONT.TTF", 30));
    // The capture spans both labels, so the single line counted below means once per font name,
    // not once per label.
    RefPtr<Label> b(Label::create("0", "fonts/NO_SUCH_FONT.TTF", 30));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(err, "fonts/NO_SUCH_FONT.TTF"), 1) << err;
    RefPtr<Label> dejavu(Label::create("100", kFallbackFont, 30));
    // The same text and size in the fallback font itself must give the same box.
    EXPECT_EQ(a->getContentSize(), dejavu->getContentSize());
    EXPECT_GT(b->getContentSize().width, 0);
}

// A font file that is there but damaged (cut short, empty, junk) falls back like a missing one and
// is named once on stderr also without the debug log. FreeType alone would open the cut file and
// lose its glyphs later without a word.
TEST(Label, DamagedFontFallsBackAndIsNamedOnce) {
    Harness h(64, 64, false);
    const std::vector<uint8_t> font = files::readAll(kFallbackFont);
    ASSERT_GT(font.size(), 4096u);
    const std::pair<const char*, std::vector<uint8_t>> cases[] = {
        {"cut.ttf", std::vector<uint8_t>(font.begin(), font.begin() + long(font.size() / 2))},
        {"empty.ttf", {}},
        {"junk.ttf", std::vector<uint8_t>(4096, 0x5a)},
    };
    RefPtr<Label> dejavu(Label::create("10:45", kFallbackFont, 30));
    for (const auto& [name, bytes] : cases) {
        ASSERT_TRUE(files::writeAll(h.writablePath(name), bytes));
        // The line about the damaged font must come out even with logging off. No ASSERT stands
        // between here and the switch back on, so a failure cannot leave the log off for later
        // tests.
        setLogEnabled(false);
        testing::internal::CaptureStderr();
        RefPtr<Label> a(Label::create("10:45", name, 30));
        RefPtr<Label> b(Label::create("10:45", name, 30));
        const std::string err = testing::internal::GetCapturedStderr();
        setLogEnabled(true);
        EXPECT_EQ(countOf(err, name), 1) << err;
        EXPECT_EQ(a->getContentSize(), dejavu->getContentSize()) << name;
    }
}

TEST(Label, DrawsItsTextInItsColourAndAlignment) {
    Harness h(256, 128);
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    auto* l = Label::create("WWWW\ni", kFallbackFont, 32);
    // Anchored at its lower left corner, the box starts at (10, 10); the row and column sums below
    // count from there.
    l->setAnchorPoint({0, 0});
    l->setPosition(10, 10);
    l->setColor({0, 255, 0});
    layer->addChild(l);
    h.step();

    const Size box = l->getContentSize();
    const int lowerTop = 10 + int(box.height / 2) - 4;  // rows of the second line only
    // Eight rows around the middle belong to neither band, so neither picks up the other line's
    // pixels: a box 76 high gives rows 10 to 43 and 52 to 85.
    std::vector<int> top = litColumns(h, 10 + int(box.height / 2) + 4, 10 + int(box.height));
    std::vector<int> lower = litColumns(h, 10, lowerTop);
    ASSERT_FALSE(top.empty());
    ASSERT_FALSE(lower.empty());
    EXPECT_GT(top.back() - top.front(), int(box.width) * 3 / 4);
    EXPECT_LT(lower.back(), 10 + int(box.width) / 4);  // left-aligned "i"

    int green = 0, red = 0;
    const auto px = h.frame();
    for (size_t i = 0; i < px.size(); i += 4) {
        if (px[i + 1] > 200) ++green;
        // Despite its name this counts blue as well: either channel above 60 would mean a wrong
        // tint or background.
        if (px[i] > 60 || px[i + 2] > 60) ++red;
    }
    EXPECT_GT(green, 0);
    EXPECT_EQ(red, 0);

    l->setHorizontalAlignment(TextHAlignment::Right);
    h.step();
    lower = litColumns(h, 10, lowerTop);
    ASSERT_FALSE(lower.empty());
    EXPECT_GT(lower.front(), 10 + int(box.width) * 3 / 4);  // right-aligned "i"
    EXPECT_EQ(l->getContentSize(), box);
}
