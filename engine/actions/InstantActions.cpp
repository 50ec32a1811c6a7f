/*
 * Each action does its work in update(), whatever t is, so a second update in the same run would
 * repeat it. Show, Hide and RemoveSelf act on mTarget and do nothing without one; the two callback
 * actions run a stored function. Since a removal or a callback may stop the action itself, nothing
 * in the object is touched after that call.
 */
#include "engine/actions/InstantActions.h"

#include <utility>

#include "engine/scene/Node.h"

namespace engine {

// --- Show / Hide --------------------------------------------------------------------------------

Show* Show::create() {
    return makeRef<Show>([](Show&) { return true; });
}

Show* Show::clone() const {
    return Show::create();
}

ActionInstant* Show::reverse() const {
    return Hide::create();
}

void Show::update(float t) {
    if (mTarget != nullptr) {
        mTarget->setVisible(true);
    }
}

Hide* Hide::create() {
    return makeRef<Hide>([](Hide&) { return true; });
}

Hide* Hide::clone() const {
    return Hide::create();
}

ActionInstant* Hide::reverse() const {
    return Show::create();
}

void Hide::update(float t) {
    if (mTarget != nullptr) {
        mTarget->setVisible(false);
    }
}

// --- RemoveSelf ---------------------------------------------------------------------------------

RemoveSelf* RemoveSelf::create(bool cleanup) {
    return makeRef<RemoveSelf>([&](RemoveSelf& a) { return a.init(cleanup); });
}

bool RemoveSelf::init(bool cleanup) {
    mCleanup = cleanup;
    return true;
}

RemoveSelf* RemoveSelf::clone() const {
    return RemoveSelf::create(mCleanup);
}

RemoveSelf* RemoveSelf::reverse() const {
    // Removal has no opposite here, so the reverse removes the node as well.
    return clone();
}

void RemoveSelf::update(float t) {
    if (mTarget != nullptr) {
        mTarget->removeFromParentAndCleanup(mCleanup);
    }
}

// --- CallFunc / CallFuncN -----------------------------------------------------------------------

CallFunc* CallFunc::create(std::function<void()> function) {
    // The function is moved out, so this initialiser can do its work only once.
    return makeRef<CallFunc>([&](CallFunc& a) { return a.init(std::move(function)); });
}

bool CallFunc::init(std::function<void()> function) {
    mFunction = std::move(function);
    return true;
}

CallFunc* CallFunc::clone() const {
    // The clone gets its own copy of the function and its captures; objects captured by pointer or
    // reference are shared.
    return CallFunc::create(mFunction);
}

CallFunc* CallFunc::reverse() const {
    return clone();
}

void CallFunc::update(float t) {
    // Call a copy: the function may stop the action that holds it, and its captures must live
    // until it returns.
    if (auto function = mFunction) {
        function();
    }
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> function) {
    return makeRef<CallFuncN>([&](CallFuncN& a) { return a.init(std::move(function)); });
}

bool CallFuncN::init(std::function<void(Node*)> function) {
    mFunction = std::move(function);
    return true;
}

CallFuncN* CallFuncN::clone() const {
    return CallFuncN::create(mFunction);
}

CallFuncN* CallFuncN::reverse() const {
    return clone();
}

void CallFuncN::update(float t) {
    // Copied for the same reason as in CallFunc::update(); an empty function is skipped, where
    // calling it would throw.
    if (auto function = mFunction) {
        function(mTarget);
    }
}

}  // namespace engine
