// Particle systems: files read, systems run and remove themselves, bad files fall back, pixels drawn.
#include "support/harness.h"

#include <engine/files.h>
#include <engine/image.h>
#include <engine/particles.h>

#include <zlib.h>

#include <map>
#include <string>
#include <vector>

using namespace engine;
using testing_support::Harness;

namespace {

using Keys = std::map<std::string, std::string>;  // key -> element, e.g. "<real>1</real>"

// Elements go in unescaped, so the caller passes well-formed XML. The map writes its keys in
// sorted order, which makes the text, and a piece cut from it, the same on each run.
std::string plistText(const Keys& keys) {
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [k, v] : keys) s += "<key>" + k + "</key>" + v + "\n";
    return s + "</dict>\n</plist>\n";
}

// std::to_string writes six decimals: 0.5 becomes <real>0.500000</real>.
std::string real(double v) { return "<real>" + std::to_string(v) + "</real>"; }
std::string integer(int v) { return "<integer>" + std::to_string(v) + "</integer>"; }

// A short burst: 20 particles over 0.5 s, each living 0.5 s.
Keys burst() {
    // Tests copy this set and overwrite single keys. Of the finish colour only alpha is named; the
    // loading test relies on the other channels then reading as 1.
    return {{"emitterType", integer(0)},        {"maxParticles", integer(20)},
            {"duration", real(0.5)},            {"particleLifespan", real(0.5)},
            {"angle", real(90)},                {"angleVariance", real(30)},
            {"speed", real(100)},               {"speedVariance", real(10)},
            {"gravityx", real(0)},              {"gravityy", real(-50)},
            {"startParticleSize", real(12)},    {"finishParticleSize", real(4)},
            {"startColorRed", real(1)},         {"startColorGreen", real(0.5)},
            {"startColorBlue", real(0.25)},     {"startColorAlpha", real(1)},
            {"finishColorAlpha", real(0)},      {"blendFuncSource", integer(1)},
            {"blendFuncDestination", integer(1)}};
}

std::string base64(const std::vector<uint8_t>& in) {
    static const char* d = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // Three bytes form one 24-bit number, cut into four 6-bit digits. Bytes past the end count
        // as zero here and their digits become '=': the single byte 0x4d gives digits 19 and 16,
        // so "TQ==".
        uint32_t n = uint32_t(in[i]) << 16 | (i + 1 < in.size() ? uint32_t(in[i + 1]) << 8 : 0) |
                     (i + 2 < in.size() ? in[i + 2] : 0);
        out += d[n >> 18 & 63];
        out += d[n >> 12 & 63];
        out += i + 1 < in.size() ? d[n >> 6 & 63] : '=';
        out += i + 2 < in.size() ? d[n & 63] : '=';
    }
    return out;
}

std::vector<uint8_t> gzip(const std::vector<uint8_t>& in) {
    z_stream zs{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
    EXPECT_EQ(deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound needs the initialised stream. With room for the worst case, the single deflate
    // call below can finish, which Z_STREAM_END confirms.
    std::vector<uint8_t> out(deflateBound(&zs, uLong(in.size())) + 32);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = uInt(in.size());
    zs.next_out = out.data();
    zs.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// Base64 of a gzip-compressed PNG of one colour.
std::string embeddedPicture(Color4B c, int w, int h) {
    std::vector<uint8_t> px;
    for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.r, c.g, c.b, c.a});
    RefPtr<Image> img(Image::createFromPixels(w, h, px.data()));
    // The reader has to undo these steps in reverse: base64 first, then gzip, then the PNG
    // decoder.
    return base64(gzip(img->encodePNG()));
}

// Matches plain substrings, so a file name is also found inside a full path.
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

}  // namespace

TEST(Particles, FileLoadsRunsAndRemovesItself) {
    Harness h;
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    ASSERT_TRUE(files::writeAll(h.writablePath("burst.plist"), plistText(burst())));

    // The RefPtr keeps the system alive after it has left its parent, so the last checks still
    // read a valid object.
    RefPtr<ParticleSystem> ps(ParticleSystem::create("burst.plist"));
    const ParticleConfig& c = ps->getConfig();
    EXPECT_EQ(c.mode, EmitterMode::Gravity);
    EXPECT_EQ(c.maxParticles, 20);
    EXPECT_FLOAT_EQ(c.duration, 0.5f);
    EXPECT_FLOAT_EQ(c.emissionRate, 40.0f);  // maxParticles / particleLifespan
    EXPECT_FLOAT_EQ(c.angleVar, 30.0f);
    EXPECT_FLOAT_EQ(c.gravity.y, -50.0f);
    EXPECT_FLOAT_EQ(c.startColor.g, 0.5f);
    EXPECT_FLOAT_EQ(c.endColor.a, 0.0f);
    EXPECT_FLOAT_EQ(c.endColor.r, 1.0f);  // unnamed channels stay white
    EXPECT_EQ(c.blend, (BlendFunc{0x0302, 1}));  // source GL_ONE read as GL_SRC_ALPHA

    ps->setPosition(384, 512);
    layer->addChild(ps.get());
    // At 40 particles a second about 4 are born by 0.1 s and 12 by 0.3 s. At 0.6 s emission has
    // ended (duration 0.5) but the youngest particles live until about 1.0 s; by 1.2 s all are
    // gone.
    h.stepSeconds(0.1);
    const int early = ps->getParticleCount();
    EXPECT_GT(early, 0);
    h.stepSeconds(0.2);
    EXPECT_GT(ps->getParticleCount(), early);
    EXPECT_TRUE(ps->isActive());
    h.stepSeconds(0.3);
    EXPECT_FALSE(ps->isActive());
    EXPECT_EQ(ps->getParent(), layer);  // its last particles still live
    h.stepSeconds(0.6);
    EXPECT_EQ(ps->getParent(), nullptr);
    EXPECT_EQ(ps->getParticleCount(), 0);
    // A system that has left the scene must also give up its scheduled update, or it would go on
    // being called.
    EXPECT_FALSE(ps->isScheduled("ParticleSystem::update"));
}

TEST(Particles, EndlessSystemStaysAndPausesWithItsNode) {
    Harness h;
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    Keys k = burst();
    // A negative duration means that emission never ends.
    k["duration"] = real(-1);
    ASSERT_TRUE(files::writeAll(h.writablePath("endless.plist"), plistText(k)));
    auto* ps = ParticleSystem::create("endless.plist");
    layer->addChild(ps);
    h.stepSeconds(3);
    ASSERT_EQ(ps->getParent(), layer);
    EXPECT_TRUE(ps->isActive());
    // 40 births a second with lives of 0.5 s balance at 20, which is also the maximum. The lower
    // bound leaves room for particles that have died and are not yet replaced.
    EXPECT_GE(ps->getParticleCount(), 15);
    EXPECT_LE(ps->getParticleCount(), 20);

    ps->pause();
    const int frozen = ps->getParticleCount();
    // One second is twice a particle's life, so a system still running would have replaced all its
    // particles meanwhile.
    h.stepSeconds(1);
    EXPECT_EQ(ps->getParticleCount(), frozen);
    EXPECT_EQ(ps->getParent(), layer);
}

TEST(Particles, MissingOrBrokenFileGivesDefaultBurstAndOneLogLine) {
    Harness h;
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    // Each copy gets one defect in an otherwise valid burst, so a fallback can only come from that
    // defect.
    Keys noParticles = burst(), nan = burst(), badMode = burst(), noLife = burst();
    noParticles["maxParticles"] = integer(0);
    nan["speed"] = "<real>nan</real>";
    badMode["emitterType"] = integer(7);
    noLife.erase("particleLifespan");
    // An empty text stands for a file that is never written. The truncated one ends after 200
    // characters, inside the still open dict.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"absent.plist", ""},  // not written
        {"text.plist", "this is not xml"},
        {"array.plist", "<plist><array><real>1</real></array></plist>"},
        {"truncated.plist", plistText(burst()).substr(0, 200)},
        {"noParticles.plist", plistText(noParticles)},
        {"nan.plist", plistText(nan)},
        {"badMode.plist", plistText(badMode)},
        {"noLife.plist", plistText(noLife)},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        if (!text.empty()) {
            ASSERT_TRUE(files::writeAll(h.writablePath(name), text));
        }
        testing::internal::CaptureStderr();
        RefPtr<ParticleSystem> a(ParticleSystem::create(name));
        // The second system of the same name must add no log line. No RefPtr holds it, so it is
        // only looked at before the next step.
        auto* b = ParticleSystem::create(name);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(countOf(err, "Particle file"), 1) << err;
        // The name may appear once in all that was captured, so no other message may repeat it
        // either.
        EXPECT_EQ(countOf(err, name), 1) << err;
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->getConfig().maxParticles, ParticleConfig::defaultBurst().maxParticles);
        layer->addChild(a.get());
        h.stepSeconds(0.2);
        EXPECT_GT(a->getParticleCount(), 0);
        // The default burst has to finish and remove itself within these 1.7 seconds in all.
        h.stepSeconds(1.5);
        EXPECT_EQ(a->getParent(), nullptr);

        // Asked for an endless system, the stand-in is endless too: it stays and keeps emitting.
        RefPtr<ParticleSystem> c(ParticleSystem::create(name, ParticleLife::Endless));
        EXPECT_LT(c->getConfig().duration, 0);
        layer->addChild(c.get());
        h.stepSeconds(2);
        EXPECT_EQ(c->getParent(), layer);
        EXPECT_TRUE(c->isActive());
        EXPECT_GT(c->getParticleCount(), 0);
        // The layer is shared by all cases, and an endless system would otherwise keep running
        // through the later ones.
        c->removeFromParent();
    }
    // A file that reads well keeps its own life whatever was asked.
    ASSERT_TRUE(files::writeAll(h.writablePath("finite.plist"), plistText(burst())));
    EXPECT_FLOAT_EQ(ParticleSystem::create("finite.plist", ParticleLife::Endless)->getConfig().duration, 0.5f);
}

TEST(Particles, RadiusModeAndBlendSettingsAreRead) {
    Keys k = burst();
    k["emitterType"] = integer(1);
    k["maxRadius"] = real(120);
    k["maxRadiusVariance"] = real(10);
    k["minRadius"] = real(20);
    k["rotatePerSecond"] = "<string>90</string>";  // some writers store numbers as strings
    k["blendFuncSource"] = integer(0x0302);
    k["blendFuncDestination"] = integer(0x0303);
    const std::string text = plistText(k);
    ParticleConfig c;
    std::string reason;
    // Parsing works on bytes in memory, so this test needs neither a Harness nor a file. On
    // failure the reason goes into the test's message.
    ASSERT_TRUE(ParticleConfig::parse(reinterpret_cast<const uint8_t*>(text.data()), text.size(), c, reason)) << reason;
    EXPECT_EQ(c.mode, EmitterMode::Radius);
    // The file's maximum radius is where particles start and its minimum radius is where they end.
    EXPECT_FLOAT_EQ(c.startRadius, 120.0f);
    EXPECT_FLOAT_EQ(c.startRadiusVar, 10.0f);
    EXPECT_FLOAT_EQ(c.endRadius, 20.0f);
    EXPECT_FLOAT_EQ(c.rotatePerSecond, 90.0f);
    EXPECT_EQ(c.blend, BlendFunc::normal());

    k["blendFuncDestination"] = integer(12345);  // not a blend factor: the normal blend
    // Only the destination is invalid here; 1 is a proper source factor (GL_ONE), yet the whole
    // pair comes out as the normal blend.
    k["blendFuncSource"] = integer(1);
    const std::string odd = plistText(k);
    ASSERT_TRUE(ParticleConfig::parse(reinterpret_cast<const uint8_t*>(odd.data()), odd.size(), c, reason));
    EXPECT_EQ(c.blend, BlendFunc::normal());
}

TEST(Particles, EmbeddedTextureIsDrawnAndCanBeReplaced) {
    Harness h(128, 128);
    Node* layer = nullptr;
    h.runEmptyScene(&layer);
    // Particles that sit still at the emitter: 40-point squares of the embedded red picture.
    Keys k = burst();
    k["duration"] = real(-1);
    k["speed"] = real(0);
    k["speedVariance"] = real(0);
    k["gravityy"] = real(0);
    k["startParticleSize"] = real(40);
    k["finishParticleSize"] = real(40);
    // With red already 1 and the unnamed finish channels reading as 1, particles stay opaque white
    // from birth to death, so the tint leaves the picture's exact colour to compare.
    k["startColorGreen"] = real(1);
    k["startColorBlue"] = real(1);
    k["finishColorAlpha"] = real(1);
    k["blendFuncDestination"] = integer(0x0303);  // (ONE, ONE_MINUS_SRC_ALPHA) drawn as normal alpha
    k["textureFileName"] = "<string>not_there.png</string>";
    // The embedded data must win over the file name above, which leads nowhere. The 8 x 4 size
    // checked below identifies this picture.
    k["textureImageData"] = "<string>" + embeddedPicture({255, 0, 0, 255}, 8, 4) + "</string>";
    ASSERT_TRUE(files::writeAll(h.writablePath("embedded.plist"), plistText(k)));

    auto* ps = ParticleSystem::create("embedded.plist");
    ASSERT_TRUE(ps->getTexture());
    EXPECT_EQ(ps->getTexture()->getPixelsWide(), 8);
    EXPECT_EQ(ps->getTexture()->getPixelsHigh(), 4);
    ps->setPosition(64, 64);
    layer->addChild(ps);
    // Ten frames of 1/60 s at 40 births a second put about six particles on the screen.
    h.step(10);
    EXPECT_EQ(h.pixel(64, 64), (Color4B{255, 0, 0, 255}));
    // A 40-point square centred on y 64 ends at 84, so 90 is background. Scaled by 2 it ends at
    // 104 and covers the same pixel.
    EXPECT_EQ(h.pixel(64, 90), (Color4B{0, 0, 0, 255}));  // outside the squares

    ps->setScale(2);  // the node's scale applies to its particles
    h.step();
    EXPECT_EQ(h.pixel(64, 90), (Color4B{255, 0, 0, 255}));

    // Particles already alive take the new picture too: the very next frame shows it.
    ps->setTextureFile("test_green.png");
    h.step();
    EXPECT_EQ(h.pixel(64, 64), (Color4B{0, 255, 0, 255}));
    ps->setVisible(false);
    h.step();
    EXPECT_EQ(h.pixel(64, 64), (Color4B{0, 0, 0, 255}));
}

TEST(Particles, EveryParticleFileOfTheGameIsValid) {
    Harness h(64, 64, false);
    // The list is kept by hand: a particle file that is not named here is not checked.
    for (const char* name :
         {"success.plist", "successBlue.plist", "successSparkle_small.plist", "ribbon_fall.plist", "fW_0.plist",
          "fW_1.plist", "fW_2.plist", "fW_3.plist", "fW_4.plist", "fW_Yellow.plist", "backDustyParticles.plist",
          "biting.plist", "biting_1.plist", "fry_oil.plist", "kouqi.plist", "pourFlour.plist", "waterjug.plist",
          "yeast-1.plist", "sw_salt_d1.plist", "vanillaParticle.plist"}) {
        SCOPED_TRACE(name);
        const auto bytes = files::readAll(files::fullPathForAsset(name));
        ParticleConfig c;
        std::string reason;
        ASSERT_TRUE(ParticleConfig::parse(bytes.data(), bytes.size(), c, reason)) << reason;
        // An ASSERT, because the lookup below means nothing for an empty name. It ends the whole
        // test at the first such file, while a missing texture lets the loop go on.
        ASSERT_FALSE(c.textureFileName.empty());
        EXPECT_TRUE(files::exists(files::fullPathForAsset(c.textureFileName)));
    }
}
