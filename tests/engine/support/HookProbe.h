#pragma once
// Scenes and nodes that write each stage hook they hear into a shared journal, as "name:hook".
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"

namespace testing_support {

using Journal = std::vector<std::string>;

template <class Base>
class HookProbe : public Base {
public:
    static HookProbe* create(const std::string& name, Journal& journal) {
        return engine::makeRef<HookProbe>([&](HookProbe& p) {
            p.mName = name;
            p.mJournal = &journal;
            return p.init();
        });
    }

    void onEnter() override {
        note("enter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("enterFinished");
        Base::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("exitStarted");
        Base::onExitTransitionDidStart();
    }
    void onExit() override {
        Base::onExit();
        note("exit");
    }
    void cleanup() override {
        note("cleanup");
        Base::cleanup();
    }

private:
    void note(const char* hook) { mJournal->push_back(mName + ":" + hook); }
    std::string mName;
    Journal* mJournal = nullptr;
};

using NodeProbe = HookProbe<engine::Node>;
using SceneProbe = HookProbe<engine::Scene>;

// Takes the journal's lines and leaves it empty, so each step of a test checks its own lines.
inline Journal take(Journal& journal) {
    Journal lines;
    lines.swap(journal);
    return lines;
}

}  // namespace testing_support
