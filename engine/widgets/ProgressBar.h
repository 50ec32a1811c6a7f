#pragma once
// The progress (loading) bar: a picture of which only a part is drawn, the given percentage of
// its width, from the left edge (or from the right edge for the RIGHT direction). The widget
// keeps the picture's size, so the bar does not move as it fills.
#include <string>

#include "engine/widgets/ImageView.h"

namespace engine {

// An image view of which only the filled part is drawn: the picture, its loading and its size
// are the image view's.
class ProgressBar : public ImageView {
public:
    enum class Direction { LEFT, RIGHT };

    static ProgressBar* create();
    // A bar that shows nothing when the picture does not load (logged by the cache).
    static ProgressBar* create(const std::string& fileName, float percent = 0);
    static ProgressBar* create(const std::string& fileName, Direction direction, float percent);
    const char* getTypeName() const override { return "ProgressBar"; }

    // Clamped to 0..100; a value that is not a number counts as 0.
    void setPercent(float percent);
    float getPercent() const { return mPercent; }
    void setDirection(Direction direction);
    Direction getDirection() const { return mDirection; }

    // The drawn part in the widget's own space.
    Rect getFilledRect() const;

    void draw(Renderer& renderer, const Mat4& transform) override;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

private:
    float mPercent = 100;
    Direction mDirection = Direction::LEFT;
};

// The engine's other word for the progress bar.
using LoadingBar = ProgressBar;

}  // namespace engine
