#include "support/harness.h"

#include <engine/actions.h>
#include <engine/sprite.h>

#include <functional>
#include <string>
#include <vector>

using namespace engine;
using testing_support::Harness;

namespace {

// Exactly one step long, so an action of this duration starts and ends within a single frame.
constexpr float kFrame = 1 / 60.f;

// A node that reports its destruction.
class Probe : public Node {
public:
    // The flag is borrowed and must outlive the node, whose destructor writes through it.
    static Probe* create(bool* destroyed) {
        Probe* p = makeObject<Probe>();
        if (p) p->destroyed_ = destroyed;
        return p;
    }
    ~Probe() override {
        if (destroyed_) *destroyed_ = true;
    }

private:
    bool* destroyed_ = nullptr;
};

// A running scene with one layer; frames go through the director's main loop.
class ActionsTest : public ::testing::Test {
protected:
    // The scene is made in the body because layer_ is set to null after h_ is built; a pointer
    // stored any earlier would be overwritten.
    ActionsTest() : h_(768, 1024, false) { h_.runEmptyScene(&layer_); }

    // A node in the running scene at (100, 200), scale 1.5, rotation 10, opacity 100.
    Node* addNode() {
        // None of these values is 0 or 1, so relative and absolute actions give different results:
        // MoveBy {10, -20} ends at (110, 180), ScaleBy 2 at 3. EndState repeats the numbers and
        // must change with them.
        Node* n = Node::create();
        n->setPosition(100, 200);
        n->setScale(1.5f);
        n->setRotation(10);
        n->setOpacity(100);
        layer_->addChild(n);
        return n;
    }

    // Steps frames until the node has no running action; returns how many it took (max + 1 if
    // it never finished).
    int framesUntilIdle(Node* n, int max = 400) {
        // The step comes before the check, so an instant action counts as 1, and so does a node
        // that was idle already. Frames stepped before the call are not counted.
        for (int i = 1; i <= max; ++i) {
            h_.step();
            if (n->getNumberOfRunningActions() == 0) return i;
        }
        return max + 1;
    }

    Harness h_;
    Node* layer_ = nullptr;
};

// The defaults are the state addNode sets up, so a case names just what its action changes, and an
// unwanted change to another of these properties fails too.
struct EndState {
    Vec2 position{100, 200};
    float scaleX = 1.5f, scaleY = 1.5f, rotation = 10;
    int opacity = 100;
    bool visible = true;
    bool attached = true;
};

struct TimingCase {
    const char* name;
    // Called when the case's turn comes, so no action has to live through the frames of earlier
    // cases.
    std::function<Action*()> make;
    int frames;  // the frame (of 1/60 s) in whose update the action ends
    EndState end;
    // Needed by Show: on a node already visible the end state would hold even if the action did
    // nothing.
    bool startHidden = false;
};

TEST_F(ActionsTest, EachActionEndsOnTimeInItsEndState) {
    auto state = [](auto&& edit) {
        EndState s;
        edit(s);
        return s;
    };
    // ScaleBy multiplies the starting 1.5: by 2 it gives 3, by 0.5 it gives 0.75. RotateTo takes
    // the nearer way round: from 10 to 350 is +340 or -20, so it ends at -10. RotateBy keeps whole
    // turns: 10 + 360 = 370.
    const TimingCase cases[] = {
        {"MoveTo", [] { return MoveTo::create(0.5f, {300, 400}); }, 30,
         state([](EndState& s) { s.position = {300, 400}; })},
        {"MoveBy", [] { return MoveBy::create(0.5f, {10, -20}); }, 30,
         state([](EndState& s) { s.position = {110, 180}; })},
        {"JumpTo", [] { return JumpTo::create(1, {200, 250}, 50, 2); }, 60,
         state([](EndState& s) { s.position = {200, 250}; })},
        {"JumpBy", [] { return JumpBy::create(0.5f, {40, 0}, 30, 3); }, 30,
         state([](EndState& s) { s.position = {140, 200}; })},
        {"ScaleTo uniform", [] { return ScaleTo::create(0.2f, 2); }, 12,
         state([](EndState& s) { s.scaleX = s.scaleY = 2; })},
        {"ScaleTo x/y", [] { return ScaleTo::create(0.7f, -1, 3); }, 42,
         state([](EndState& s) { s.scaleX = -1, s.scaleY = 3; })},
        {"ScaleBy uniform", [] { return ScaleBy::create(0.25f, 2); }, 15,
         state([](EndState& s) { s.scaleX = s.scaleY = 3; })},
        {"ScaleBy x/y", [] { return ScaleBy::create(0.25f, 2, 0.5f); }, 15,
         state([](EndState& s) { s.scaleX = 3, s.scaleY = 0.75f; })},
        {"RotateTo", [] { return RotateTo::create(0.5f, -8); }, 30, state([](EndState& s) { s.rotation = -8; })},
        {"RotateTo the short way", [] { return RotateTo::create(0.5f, 350); }, 30,
         state([](EndState& s) { s.rotation = -10; })},
        {"RotateBy", [] { return RotateBy::create(5, 360); }, 300, state([](EndState& s) { s.rotation = 370; })},
        {"FadeTo 255", [] { return FadeTo::create(0.5f, 255); }, 30, state([](EndState& s) { s.opacity = 255; })},
        {"FadeIn", [] { return FadeIn::create(0.3f); }, 18, state([](EndState& s) { s.opacity = 255; })},
        {"FadeOut", [] { return FadeOut::create(0.3f); }, 18, state([](EndState& s) { s.opacity = 0; })},
        {"DelayTime", [] { return DelayTime::create(1); }, 60, {}},
        {"DelayTime 0", [] { return DelayTime::create(0); }, 1, {}},
        {"Show", [] { return Show::create(); }, 1, {}, true},
        {"Hide", [] { return Hide::create(); }, 1, state([](EndState& s) { s.visible = false; })},
        {"Place", [] { return Place::create({5, 6}); }, 1, state([](EndState& s) { s.position = {5, 6}; })},
        {"RemoveSelf", [] { return RemoveSelf::create(); }, 1, state([](EndState& s) { s.attached = false; })},
        {"CallFunc", [] { return CallFunc::create([] {}); }, 1, {}},
        {"Sequence", [] { return Sequence::create(MoveBy::create(0.25f, {10, 0}), DelayTime::create(0.25f),
                                                  ScaleTo::create(0.5f, 1), Hide::create()); },
         60, state([](EndState& s) { s.position = {110, 200}, s.scaleX = s.scaleY = 1, s.visible = false; })},
        // 0.03 s in three steps: the leftover of each frame goes on, so two frames suffice.
        {"Sequence carries leftover time", [] {
             // Frame 1 brings 0.0167 s: 0.01 ends the first delay and 0.0067 goes to the second.
             // Frame 2 brings the total to 0.0333, past 0.03. Without the carry each delay would
             // cost a whole frame.
             return Sequence::create(DelayTime::create(0.01f), DelayTime::create(0.01f), DelayTime::create(0.01f));
         }, 2, {}},
        {"Sequence from a vector", [] {
             // Both instant steps run in one frame and in list order; the reverse order would
             // leave the node hidden.
             return Sequence::create(std::vector<FiniteTimeAction*>{Hide::create(), Show::create()});
         }, 1, {}},
        {"Spawn lasts as long as its longest", [] {
             // The fade ends at frame 12 and the move at 30; both must hold their end values until
             // the rotation finishes at 60.
             return Spawn::create(MoveTo::create(0.5f, {0, 0}), RotateBy::create(1, 90), FadeOut::create(0.2f));
         }, 60, state([](EndState& s) { s.position = {0, 0}, s.rotation = 100, s.opacity = 0; })},
        {"Repeat restarts its action", [] { return Repeat::create(MoveBy::create(0.25f, {10, 0}), 3); }, 45,
         state([](EndState& s) { s.position = {130, 200}; })},
        {"Repeat carries leftover time", [] { return Repeat::create(DelayTime::create(0.01f), 3); }, 2, {}},
        {"Repeat of a sequence", [] {
             // Each round starts from the values the last one left: the scale goes 1.5, 3, 6,
             // while the second fade runs from 50 to 50.
             return Repeat::create(Sequence::create(ScaleBy::create(0.1f, 2), FadeTo::create(0.1f, 50)), 2);
         }, 24, state([](EndState& s) { s.scaleX = s.scaleY = 6, s.opacity = 50; })},
        {"EaseBounceOut", [] { return EaseBounceOut::create(MoveTo::create(1, {100, 0})); }, 60,
         state([](EndState& s) { s.position = {100, 0}; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds the node for the checks below: RemoveSelf takes it from its parent, which may be
        // all that kept it alive.
        RefPtr<Node> n = addNode();
        n->setVisible(!c.startHidden);
        Action* a = c.make();
        ASSERT_NE(a, nullptr);
        n->runAction(a);
        EXPECT_EQ(framesUntilIdle(n.get()), c.frames);
        // Compared exactly, with no tolerance: the last update has to land on the end value, not
        // on a sum of rounded steps.
        EXPECT_EQ(n->getPosition(), c.end.position);
        EXPECT_EQ(n->getScaleX(), c.end.scaleX);
        EXPECT_EQ(n->getScaleY(), c.end.scaleY);
        EXPECT_EQ(n->getRotation(), c.end.rotation);
        EXPECT_EQ(n->getOpacity(), c.end.opacity);
        EXPECT_EQ(n->isVisible(), c.end.visible);
        EXPECT_EQ(n->getParent() != nullptr, c.end.attached);
        n->removeFromParent();
    }
}

TEST_F(ActionsTest, IntervalsFollowTheirPaths) {
    Node* n = addNode();
    n->setOpacity(0);
    n->runAction(MoveTo::create(0.5f, {300, 400}));
    n->runAction(FadeIn::create(0.5f));
    // Half of the 30 frames, so each value is halfway: x is 100 + 200 / 2 and y is 200 + 200 / 2.
    h_.step(15);
    EXPECT_FLOAT_EQ(n->getPositionX(), 200);
    EXPECT_FLOAT_EQ(n->getPositionY(), 300);
    EXPECT_EQ(n->getOpacity(), 128);  // 127.5 rounds up

    Node* j = addNode();
    // With no offset, only the hops move the node. Two hops share 60 frames, so each takes 30 and
    // peaks at its 15th.
    j->runAction(JumpBy::create(1, {0, 0}, 50, 2));
    h_.step(15);  // the top of the first hop
    EXPECT_NEAR(j->getPositionY(), 250, 1e-3);
    h_.step(15);  // back down between the hops
    EXPECT_NEAR(j->getPositionY(), 200, 1e-3);

    // The ends must be exact, since an eased action starts and finishes on these values.
    EXPECT_EQ(EaseBounceOut::ease(0), 0);
    EXPECT_NEAR(EaseBounceOut::ease(1 / 2.75), 1, 1e-9);  // first touch-down
    EXPECT_LT(EaseBounceOut::ease(0.5), 1);                // bounced back up
    EXPECT_EQ(EaseBounceOut::ease(1), 1);
}

TEST_F(ActionsTest, ByActionsAddUpOnOneNode) {
    Node* n = addNode();
    // Both moves write the same position, so each has to add its own share; setting start plus
    // progress would erase the other's part.
    n->runAction(MoveBy::create(0.5f, {10, 0}));
    n->runAction(MoveBy::create(0.25f, {0, 20}));
    n->runAction(RotateBy::create(1, 45));
    EXPECT_EQ(n->getNumberOfRunningActions(), 3);
    h_.step(15);
    EXPECT_EQ(n->getNumberOfRunningActions(), 2);
    h_.step(15);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1);
    EXPECT_EQ(n->getPosition(), Vec2(110, 220));
    h_.step(30);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0);
    EXPECT_EQ(n->getRotation(), 55);
}

TEST_F(ActionsTest, CallbacksRunInTheNextFrame) {
    Node* n = addNode();
    std::vector<std::string> log;
    // The director counts a frame after its updates, so inside the first one the total is still 0
    // and the label is 1.
    auto frame = [&] { return std::to_string(h_.director().getTotalFrames() + 1); };
    n->runAction(CallFunc::create([&] {
        log.push_back("a" + frame());
        // Run from inside an update: steps in the next one, never in this one.
        n->runAction(CallFunc::create([&] { log.push_back("b" + frame()); }));
    }));
    // A sequence of one step must behave like the bare step, with no extra frame.
    n->runAction(Sequence::create(CallFunc::create([&] { log.push_back("s" + frame()); })));
    n->runAction(Sequence::create(DelayTime::create(0.5f), CallFunc::create([&] { log.push_back("d" + frame()); })));
    EXPECT_TRUE(log.empty());
    // Ten frames more than the last callback needs, so a repeated or late call would show up in
    // the log. Actions of a node step in the order they were added, hence a1 before s1.
    h_.step(40);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "s1", "b2", "d30"}));
}

struct Recorder {
    std::vector<int> codes;
    void DelayTask(int code) { codes.push_back(code); }
    // Packs all three arguments into one number: kind 2, x 40 and a non-null node give 2000 + 40 +
    // 1 = 2041.
    void DelayParticle(int kind, Node* node, Vec2 p) { codes.push_back(kind * 1000 + int(p.x) + (node ? 1 : 0)); }
};

TEST_F(ActionsTest, CallFuncBindsMembersWithArguments) {
    Node* n = addNode();
    Recorder r;
    // The callbacks keep a plain pointer to r, so r has to live until the step that runs them.
    n->runAction(Sequence::create(CallFunc::create(&r, &Recorder::DelayTask, 3),
                                  CallFunc::create(&r, &Recorder::DelayParticle, 2, n, Vec2(40, 0))));
    h_.step();
    EXPECT_EQ(r.codes, (std::vector<int>{3, 2041}));
}

TEST_F(ActionsTest, CallbackMayRemoveItsNode) {
    bool destroyed = false;
    Probe* p = Probe::create(&destroyed);
    layer_->addChild(p);
    bool alive = false, after = false;
    p->runAction(Sequence::create(MoveBy::create(0.1f, {5, 0}), CallFunc::create([&] {
        // The node leaves its parent while its own sequence is still being stepped, so something
        // must keep both alive until the frame is over.
        p->removeFromParent();
        // Still whole until the frame ends.
        alive = !destroyed && p->getPositionX() == 5 && p->getParent() == nullptr;
    }), CallFunc::create([&] { after = true; })));
    // 0.1 s is 6 frames, so the removal happens in the last of them and the node must be gone when
    // that step returns.
    h_.step(6);
    EXPECT_TRUE(alive);
    EXPECT_FALSE(after);  // the cleanup stopped the rest of the sequence
    EXPECT_TRUE(destroyed);

    // The same through RemoveSelf, with a second action on the node.
    destroyed = false;
    p = Probe::create(&destroyed);
    layer_->addChild(p);
    // RemoveSelf runs first, so the move added next is still waiting for its turn in this frame
    // when the node is removed.
    p->runAction(Sequence::create(RemoveSelf::create(), CallFunc::create([&] { after = true; })));
    p->runAction(MoveBy::create(1, {5, 0}));
    h_.step();
    EXPECT_FALSE(after);
    EXPECT_TRUE(destroyed);
}

TEST_F(ActionsTest, CallbackMayStopEveryActionOfItsNode) {
    Node* n = addNode();
    bool later = false;
    // The stop hits the sequence that is being stepped, and the move started here must survive it
    // because it is added afterwards.
    n->runAction(Sequence::create(CallFunc::create([&] {
        n->stopAllActions();
        n->runAction(MoveBy::create(kFrame, {1, 0}));
    }), CallFunc::create([&] { later = true; })));
    n->runAction(MoveBy::create(1, {100, 0}));  // stepped after the sequence: stopped first
    h_.step();
    EXPECT_FALSE(later);
    // The long move would have shifted x by 100 / 60 and the new one by 1, so an unchanged
    // position proves that neither stepped in this frame.
    EXPECT_EQ(n->getPosition(), Vec2(100, 200));
    EXPECT_EQ(n->getNumberOfRunningActions(), 1);
    h_.step();
    EXPECT_EQ(n->getPosition(), Vec2(101, 200));
    EXPECT_EQ(n->getNumberOfRunningActions(), 0);
}

// A callback deep inside a node's own sequence stops every action of the node (its own
// sequence, the sequence's outer wrappers and a looping neighbour) and runs a new chain: nothing
// of the old chain runs after it, in this frame or later, and the new chain runs to its end.
TEST_F(ActionsTest, CallbackInsideItsOwnSequenceStopsItAndStartsAnother) {
    Node* n = addNode();
    std::vector<std::string> log;
    auto note = [&](const char* what) { return CallFunc::create([&log, what] { log.push_back(what); }); };
    // Held so that its target can be asked for after the stop. Its delay is 18 frames and the stop
    // comes in frame 15, so "loop" must never be logged.
    RefPtr<Action> loop(n->runAction(RepeatForever::create(Sequence::create(DelayTime::create(0.3f), note("loop")))));
    auto stopAndRestart = CallFunc::create([&] {
        log.push_back("stop");
        n->stopAllActions();
        n->runAction(Sequence::create(MoveTo::create(0.5f, {300, 200}), note("next")));
    });
    // The callback sits four levels down, in a sequence in a spawn in a sequence in a repeat, and
    // each level still has work left when it fires.
    n->runAction(Repeat::create(
        Sequence::create(MoveBy::create(0.25f, {10, 0}),
                         Spawn::create(Sequence::create(stopAndRestart, note("same frame")), MoveBy::create(1, {0, 50})),
                         note("later")),
        2));
    // The first move ends in frame 15, where the callback starts the new chain; that chain first
    // steps in frame 16 and needs 30 frames.
    EXPECT_EQ(framesUntilIdle(n), 15 + 30);
    EXPECT_EQ(log, (std::vector<std::string>{"stop", "next"}));
    // y stays at 200, so the spawn's move by {0, 50} added nothing after the stop.
    EXPECT_EQ(n->getPosition(), Vec2(300, 200));
    EXPECT_EQ(loop->getTarget(), nullptr);  // stopped with the rest
}

// A callback may stop its own sequence by its handle, and run that same sequence again: the
// other actions of the node go on, the stopped run does nothing more, and each rerun starts
// from its first step in the next frame.
TEST_F(ActionsTest, CallbackMayStopAndRerunItsOwnSequence) {
    Node* n = addNode();
    int after = 0, runs = 0;
    // own keeps the sequence alive when stopAction drops it in the middle of its callback. It is
    // captured by reference: a held copy inside the lambda would make the sequence own itself.
    RefPtr<Sequence> own(Sequence::create(MoveBy::create(kFrame, {1, 0}), CallFunc::create([&] {
                                              n->stopAction(own.get());
                                              // Reruns follow the first and second run; the third
                                              // stops for good, so the sequence is over after
                                              // frame 3.
                                              if (++runs < 3) n->runAction(own.get());
                                          }),
                                          CallFunc::create([&] { ++after; })));
    n->runAction(own.get());
    n->runAction(MoveBy::create(0.5f, {0, 30}));
    h_.step();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(n->getPosition(), Vec2(101, 201));
    // The vertical move lasts 30 frames and one was already stepped; its end, not the sequence's,
    // makes the node idle.
    EXPECT_EQ(framesUntilIdle(n), 29);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(after, 0);
    EXPECT_EQ(n->getPosition(), Vec2(103, 230));  // three moves of 1 (one a frame), the other move whole
}

TEST_F(ActionsTest, RepeatForeverRestartsUntilStopped) {
    Node* n = addNode();
    Action* wobble = n->runAction(RepeatForever::create(
        Sequence::create(RotateTo::create(0.5f, 8), RotateTo::create(0.5f, 0))));
    // Each round ends on its value; the time left over moves the next step on a hair.
    h_.step(30);
    EXPECT_NEAR(n->getRotation(), 8, 1e-4);
    // 30 + 150 frames are three whole rounds of 60, so the rotation is back at the end of its
    // second half.
    h_.step(30 * 5);
    EXPECT_NEAR(n->getRotation(), 0, 1e-4);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1);
    n->stopAction(wobble);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0);

    int calls = 0;  // a round of duration 0 runs once a frame
    // Such a round uses up no time, so repeating until the frame's time is spent would never end.
    n->runAction(RepeatForever::create(CallFunc::create([&] { ++calls; })));
    h_.step(3);
    EXPECT_EQ(calls, 3);
}

TEST_F(ActionsTest, TagsFindAndStopActions) {
    Node* n = addNode();
    Action* a = DelayTime::create(1);
    a->setTag(7);
    n->runAction(a);
    n->runAction(DelayTime::create(1));
    EXPECT_EQ(n->getActionByTag(7), a);
    EXPECT_EQ(n->getActionByTag(8), nullptr);
    // The second action has no tag set and must be left running.
    n->stopActionByTag(7);
    EXPECT_EQ(n->getActionByTag(7), nullptr);
    EXPECT_EQ(n->getNumberOfRunningActions(), 1);
}

TEST_F(ActionsTest, CleanupEndsActionsAndPauseHoldsThem) {
    Node* n = addNode();
    // Keeps the node for the checks after removeChild, when the layer no longer holds it.
    RefPtr<Node> keep(n);
    n->runAction(RepeatForever::create(MoveBy::create(0.5f, {10, 0})));
    layer_->removeChild(n, true);
    EXPECT_EQ(n->getNumberOfRunningActions(), 0);
    h_.step(10);
    EXPECT_EQ(n->getPosition(), Vec2(100, 200));

    // Paused: nothing steps; resumed: the action goes on where it was.
    Node* m = addNode();
    m->runAction(MoveBy::create(0.5f, {30, 0}));
    h_.step(10);
    m->pause();
    h_.step(100);
    // Ten of 30 frames give 100 + 10. The 100 paused frames must not be made up later, so 20
    // remain after the resume.
    EXPECT_FLOAT_EQ(m->getPositionX(), 110);
    m->resume();
    EXPECT_EQ(framesUntilIdle(m), 20);
    EXPECT_EQ(m->getPosition(), Vec2(130, 200));

    // A node outside the running scene holds its actions until it enters.
    RefPtr<Node> o = Node::create();
    o->runAction(MoveBy::create(0.5f, {30, 0}));
    h_.step(10);
    EXPECT_EQ(o->getPosition(), Vec2(0, 0));
    layer_->addChild(o.get());
    // A full 30 frames: the ten stepped while the node was outside the scene do not count.
    EXPECT_EQ(framesUntilIdle(o.get()), 30);
    EXPECT_EQ(o->getPosition(), Vec2(30, 0));
}

// A node kept only by a RefPtr after it left the scene (a finished particle system, RemoveSelf)
// may still be given actions: they wait while the holder lives, run if the node is put back,
// and once the holder lets go they are dropped unrun and the node goes (no leak, no late call
// into whoever made the callback).
TEST_F(ActionsTest, DetachedNodeKeepsWaitingActionsOnlyWhileSomeoneHoldsIt) {
    for (bool putBack : {false, true}) {
        SCOPED_TRACE(putBack);
        bool destroyed = false;
        int calls = 0;
        RefPtr<Probe> held(Probe::create(&destroyed));
        layer_->addChild(held.get());
        held->runAction(Sequence::create(DelayTime::create(0.01f), RemoveSelf::create()));
        h_.step(2);
        ASSERT_EQ(held->getParent(), nullptr);

        held->runAction(Sequence::create(DelayTime::create(0.1f), CallFunc::create([&] { ++calls; })));
        h_.step(30);
        EXPECT_EQ(calls, 0);
        EXPECT_FALSE(destroyed);
        if (putBack) {
            layer_->addChild(held.get());
            h_.step(10);
            EXPECT_EQ(calls, 1);
            held->removeFromParent();
        }
        held = nullptr;
        h_.step(2);
        EXPECT_TRUE(destroyed);
        EXPECT_EQ(calls, putBack ? 1 : 0);
    }
}

TEST_F(ActionsTest, FlipXMirrorsASprite) {
    Sprite* s = makeObject<Sprite>();
    ASSERT_NE(s, nullptr);
    layer_->addChild(s);
    s->runAction(Sequence::create(FlipX::create(true), DelayTime::create(0.1f), FlipX::create(false)));
    h_.step();
    EXPECT_TRUE(s->isFlippedX());
    // The delay needs 6 frames and 7 have passed by now, so the check does not hang on rounding.
    h_.step(6);
    EXPECT_FALSE(s->isFlippedX());
}

TEST_F(ActionsTest, FactoriesRefuseNullActions) {
    // The cast gives the null an action's type, so the call takes the same form as one with real
    // actions. One null refuses the whole sequence, even beside a valid step.
    EXPECT_EQ(Sequence::create(DelayTime::create(1), static_cast<FiniteTimeAction*>(nullptr)), nullptr);
    EXPECT_EQ(Sequence::create(std::vector<FiniteTimeAction*>{}), nullptr);
    EXPECT_EQ(Spawn::create(static_cast<FiniteTimeAction*>(nullptr)), nullptr);
    EXPECT_EQ(Repeat::create(nullptr, 2), nullptr);
    EXPECT_EQ(RepeatForever::create(nullptr), nullptr);
    EXPECT_EQ(EaseBounceOut::create(nullptr), nullptr);
    // Calling an empty std::function throws, so it is refused here and not in the middle of a
    // frame.
    EXPECT_EQ(CallFunc::create(std::function<void()>()), nullptr);
}

}  // namespace
