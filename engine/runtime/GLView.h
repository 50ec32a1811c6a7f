#pragma once
// The view the director draws into: the window (desktop) or the frame of the headless platform.
// It carries the name the platform shows (the window title) and the frame size in pixels, which
// the platform sets and the director reads.
#include <string>

#include "engine/base/Ref.h"

namespace engine {

class GLView : public Ref {
public:
    static GLView* create(const std::string& viewName);
    bool init(const std::string& viewName) {
        mViewName = viewName;
        return true;
    }
    const std::string& getViewName() const { return mViewName; }

private:
    std::string mViewName;
};

inline GLView* GLView::create(const std::string& viewName) {
    return makeRef<GLView>([&](GLView& view) { return view.init(viewName); });
}

}  // namespace engine
