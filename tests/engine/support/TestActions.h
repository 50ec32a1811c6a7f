#pragma once
// Two tiny actions for testing the action manager on its own: an interval that hands each
// progress value to a function, and an instant that runs a function once.
#include <functional>
#include <utility>

#include "engine/actions/Action.h"

namespace testing_support {

class Progress : public engine::ActionInterval {
public:
    using Hook = std::function<void(float)>;
    static Progress* create(float duration, Hook hook = {}) {
        return engine::makeRef<Progress>([&](Progress& p) {
            p.mHook = std::move(hook);
            return p.initWithDuration(duration);
        });
    }
    Progress* clone() const override { return create(mDuration, mHook); }
    Progress* reverse() const override { return clone(); }
    void update(float t) override {
        if (mHook)
            mHook(t);
    }

private:
    Hook mHook;
};

class Call : public engine::ActionInstant {
public:
    using Hook = std::function<void()>;
    static Call* create(Hook hook) {
        return engine::makeRef<Call>([&](Call& c) {
            c.mHook = std::move(hook);
            return true;
        });
    }
    Call* clone() const override { return create(mHook); }
    Call* reverse() const override { return clone(); }
    void update(float) override {
        // A copy: the hook may stop this very action.
        Hook hook = mHook;
        if (hook)
            hook();
    }

private:
    Hook mHook;
};

}  // namespace testing_support
