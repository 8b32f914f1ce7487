/*
 * Pins down the geometry and bookkeeping of scene nodes: bounding boxes, transforms, coordinate
 * conversion, child order, opacity and lifetime. Most expectations are worked out by hand from
 * small numbers, with y pointing up and positive rotation turning clockwise. Nodes are created
 * without an owner and live in a pool until a frame ends, so tests that run no frame can use plain
 * pointers.
 */
#include "support/harness.h"

#include <cmath>

using testing_support::Harness;

namespace {

// One row of the bounding box table; expected is x, y, width and height in the parent's space.
struct BoxCase {
    const char* name;
    engine::Vec2 anchor;
    float sx, sy, rotation;
    engine::Rect expected;
};

TEST(Node, BoundingBoxFollowsAnchorScaleAndRotation) {
    Harness h(768, 1024, false);
    // Every row describes a 20 x 40 node at (100, 200). Scaling by 2 and 0.5 gives 40 x 20, which
    // centred starts at (80, 190). In the last row the clockwise turn about the corner sends the
    // width down and the height right, so the box spans x 100..140 and y 180..200.
    const BoxCase cases[] = {
        {"centre anchor", {0.5f, 0.5f}, 1, 1, 0, {90, 180, 20, 40}},
        {"corner anchor", {0, 0}, 1, 1, 0, {100, 200, 20, 40}},
        {"scaled", {0.5f, 0.5f}, 2, 0.5f, 0, {80, 190, 40, 20}},
        {"mirrored", {0, 0}, -1, 1, 0, {80, 200, 20, 40}},
        {"quarter turn", {0.5f, 0.5f}, 1, 1, 90, {80, 190, 40, 20}},
        {"quarter turn about corner", {0, 0}, 1, 1, 90, {100, 180, 40, 20}},
    };
    for (const auto& c : cases) {
        auto* n = engine::Node::create();
        n->setContentSize({20, 40});
        n->setPosition(100, 200);
        n->setAnchorPoint(c.anchor);
        n->setScale(c.sx, c.sy);
        n->setRotation(c.rotation);
        engine::Rect r = n->getBoundingBox();
        EXPECT_NEAR(r.minX(), c.expected.minX(), 1e-3) << c.name;
        EXPECT_NEAR(r.minY(), c.expected.minY(), 1e-3) << c.name;
        EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-3) << c.name;
        EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-3) << c.name;
    }
}

TEST(Node, RotationIsClockwise) {
    Harness h(768, 1024, false);
    auto* n = engine::Node::create();
    n->setRotation(90);
    // The node's +x axis points down (clockwise) in the parent.
    engine::Vec2 p = n->getNodeToParentTransform().apply({10, 0});
    // The node has no position, so the transform only rotates: (10, 0) goes to (0, -10), within a
    // tolerance for float trigonometry.
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, -10, 1e-4);
}

TEST(Node, HiddenAndTransparentNodesKeepTheirBox) {
    Harness h(768, 1024, false);
    auto* n = engine::Node::create();
    n->setContentSize({10, 10});
    n->setPosition(5, 5);
    engine::Rect before = n->getBoundingBox();
    n->setVisible(false);
    n->setOpacity(0);
    EXPECT_EQ(n->getBoundingBox(), before);
}

TEST(Node, ConversionsBetweenWorldAndNodeSpace) {
    Harness h(768, 1024, false);
    engine::Node* layer = nullptr;
    h.runEmptyScene(&layer);
    auto* parent = engine::Node::create();
    parent->setContentSize({100, 100});
    parent->setAnchorPoint({0.5f, 0.5f});
    parent->setPosition(300, 400);
    parent->setScale(2);
    layer->addChild(parent);
    auto* child = engine::Node::create();
    child->setPosition(10, 20);
    parent->addChild(child);
    // Node space: origin at the lower-left corner, unscaled.
    EXPECT_EQ(parent->convertToNodeSpace({200, 300}), engine::Vec2(0, 0));
    EXPECT_EQ(parent->convertToWorldSpace({50, 50}), engine::Vec2(300, 400));
    // The parent is 100 x 100 at scale 2 centred on (300, 400), so its lower-left corner is at
    // (200, 300). The child's offset (10, 20) doubles to (20, 40), giving (220, 340).
    EXPECT_EQ(child->convertToWorldSpace({0, 0}), engine::Vec2(220, 340));
    // A zero scale cannot be inverted, so the conversion yields NaN. Comparisons with NaN are
    // false, which is why the rectangle then rejects the point.
    parent->setScale(0);
    engine::Vec2 p = parent->convertToNodeSpace({300, 400});
    EXPECT_TRUE(std::isnan(p.x) && std::isnan(p.y));
    EXPECT_FALSE(engine::Rect(0, 0, 100, 100).containsPoint(p));
}

TEST(Node, RectsCountTheirEdges) {
    engine::Rect r(0, 0, 10, 10);
    EXPECT_TRUE(r.containsPoint({10, 10}));
    EXPECT_TRUE(r.containsPoint({0, 5}));
    EXPECT_FALSE(r.containsPoint({10.01f, 5}));
    EXPECT_TRUE(r.intersectsRect({10, 10, 5, 5}));
    EXPECT_FALSE(r.intersectsRect({10.5f, 0, 5, 5}));
    EXPECT_TRUE(r.intersectsCircle({15, 5}, 5));
    // The nearest corner (10, 10) is about 7.07 away from the centre, beyond the radius; the
    // circle before it just touches the edge at x 10.
    EXPECT_FALSE(r.intersectsCircle({15, 15}, 5));
}

TEST(Node, ZOrderArrivalAndChildLookup) {
    Harness h(768, 1024, false);
    auto* p = engine::Node::create();
    auto* a = engine::Node::create();
    auto* b = engine::Node::create();
    auto* c = engine::Node::create();
    p->addChild(a, 1, 9);
    p->addChild(b, 1, 10);
    p->addChild(c, 0, "c");
    // Spells the children in their current order, one letter each.
    auto order = [&] { std::string s; for (auto* n : p->getChildren()) s += n == a ? 'a' : n == b ? 'b' : 'c'; return s; };
    // The lower z puts c first; a and b tie at 1 and keep the order in which they were added.
    EXPECT_EQ(order(), "cab");
    a->setLocalZOrder(1);  // same z, set later: drawn after b
    EXPECT_EQ(order(), "cba");
    EXPECT_EQ(p->getChildByTag(10), b);
    EXPECT_EQ(p->getChildByName("c"), c);
    EXPECT_EQ(engine::Node::create()->getTag(), engine::kTagNone);
    b->removeFromParent();
    EXPECT_EQ(p->getChildByTag(10), nullptr);
    // b can still be read after its removal: no frame has ended, so the pool still holds it.
    EXPECT_EQ(b->getParent(), nullptr);
}

TEST(Node, OpacityReadsBackExactlyAndDoesNotCascade) {
    Harness h(768, 1024, false);
    auto* p = engine::Node::create();
    auto* c = engine::Node::create();
    p->addChild(c);
    // The value changes on each pass while the child must stay at 255; 254 and 253 would show a
    // loss from rounding.
    for (int v : {254, 253, 0, 255}) {
        p->setOpacity(uint8_t(v));
        EXPECT_EQ(p->getOpacity(), v);
        EXPECT_EQ(c->getOpacity(), 255);
    }
}

TEST(Node, UnownedObjectsGoAtTheEndOfTheFrame) {
    Harness h(768, 1024, false);
    engine::Node* layer = nullptr;
    h.runEmptyScene(&layer);
    // The extra reference keeps the node alive after the pool releases it, so its count can still
    // be read.
    engine::RefPtr<engine::Node> watch(engine::Node::create());
    auto* kept = engine::Node::create();
    layer->addChild(kept);
    EXPECT_EQ(watch->referenceCount(), 2u);  // pool + watch
    h.step();
    EXPECT_EQ(watch->referenceCount(), 1u);  // the pool let go
    EXPECT_EQ(kept->referenceCount(), 1u);   // the parent owns it
}

}  // namespace
