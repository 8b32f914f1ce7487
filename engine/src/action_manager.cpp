#include <engine/actions.h>

#include <engine/node.h>

#include <algorithm>

namespace engine {

// One target with its running actions. The entry holds a reference to the target and one to
// each action. During an update, removed actions leave a null slot and emptied entries stay in
// place; both are swept when the update ends, so indices stay valid while callbacks run.
struct ActionManager::Entry {
    struct Slot {
        Action* action;  // null once removed during an update
        uint64_t frame;  // the update during which it was added; it first steps in a later one
    };
    Node* target = nullptr;
    std::vector<Slot> slots;
    size_t live = 0;
    bool paused = false;
};

ActionManager::~ActionManager() {
    std::vector<Entry*> entries;
    entries.swap(entries_);
    byTarget_.clear();
    for (Entry* e : entries) {
        for (auto& s : e->slots)
            if (s.action) s.action->release();
        e->target->release();
        delete e;
    }
}

ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    Entry* e = find(target);
    if (!e) {
        e = new Entry;
        e->target = target;
        target->retain();
        entries_.push_back(e);
        byTarget_[target] = e;
    } else {
        for (const auto& s : e->slots)
            if (s.action == action) return;
    }
    e->paused = paused;
    action->retain();
    e->slots.push_back({action, frame_});
    ++e->live;
    action->startWithTarget(target);
}

// Unhooks one action; it is stopped and handed to the autorelease pool.
void ActionManager::removeAt(Entry* e, size_t index) {
    Action* a = e->slots[index].action;
    if (!a) return;
    if (updating_) {
        e->slots[index].action = nullptr;
        sweep_ = true;
    } else {
        e->slots.erase(e->slots.begin() + long(index));
    }
    --e->live;
    a->stop();
    a->autorelease();
    if (!updating_ && e->live == 0) dropEntry(e);
}

void ActionManager::dropEntry(Entry* e) {
    byTarget_.erase(e->target);
    entries_.erase(std::find(entries_.begin(), entries_.end(), e));
    Node* target = e->target;
    delete e;
    target->autorelease();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Entry* e = find(target);
    if (!e) return;
    std::vector<Entry::Slot> slots;
    if (updating_) {
        slots = e->slots;
        for (auto& s : e->slots) s.action = nullptr;
        e->live = 0;
        sweep_ = true;
    } else {
        slots.swap(e->slots);
        dropEntry(e);
    }
    for (auto& s : slots)
        if (s.action) {
            s.action->stop();
            s.action->autorelease();
        }
}

void ActionManager::removeAllActions() {
    std::vector<Node*> targets;
    for (Entry* e : entries_) targets.push_back(e->target);
    for (Node* t : targets) removeAllActionsFromTarget(t);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Entry* e = find(action->getTarget());
    if (!e) return;
    for (size_t i = 0; i < e->slots.size(); ++i)
        if (e->slots[i].action == action) {
            removeAt(e, i);
            return;
        }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    Entry* e = find(target);
    if (!e) return;
    for (size_t i = 0; i < e->slots.size(); ++i)
        if (e->slots[i].action && e->slots[i].action->getTag() == tag) {
            removeAt(e, i);
            return;
        }
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* e = find(target);
    if (!e) return nullptr;
    for (const auto& s : e->slots)
        if (s.action && s.action->getTag() == tag) return s.action;
    return nullptr;
}

int ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* e = find(target);
    return e ? int(e->live) : 0;
}

void ActionManager::pauseTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Entry* e = find(target)) e->paused = false;
}

// A target outside the running scene that nothing but its own actions holds: nobody can put it
// back, so its actions would wait for ever and keep it (and whatever their callbacks reach)
// alive. It loses them unstepped.
bool ActionManager::isOrphan(const Entry* e) {
    return e->live > 0 && !e->target->isRunning() && e->target->referenceCount() == 1;
}

void ActionManager::update(float dt) {
    if (updating_) return;
    ++frame_;
    updating_ = true;
    // Entries and slots appended meanwhile are picked up by the size checks but skipped by the
    // frame check: whatever is run during this update steps from the next one on.
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry* e = entries_[i];
        if (isOrphan(e)) {
            removeAllActionsFromTarget(e->target);
            continue;
        }
        for (size_t j = 0; j < e->slots.size() && !e->paused; ++j) {
            Action* a = e->slots[j].action;
            if (!a || e->slots[j].frame >= frame_) continue;
            RefPtr<Action> keep(a);
            a->step(dt);
            if (e->slots[j].action == a && a->isDone()) removeAt(e, j);
        }
    }
    updating_ = false;
    if (!sweep_) return;
    sweep_ = false;

    std::vector<Node*> released;
    size_t kept = 0;
    for (Entry* e : entries_) {
        if (e->live == 0) {
            byTarget_.erase(e->target);
            released.push_back(e->target);
            delete e;
            continue;
        }
        std::erase_if(e->slots, [](const Entry::Slot& s) { return s.action == nullptr; });
        entries_[kept++] = e;
    }
    entries_.resize(kept);
    for (Node* n : released) n->autorelease();
}

}  // namespace engine
