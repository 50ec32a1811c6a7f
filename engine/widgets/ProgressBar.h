#pragma once
// The progress (loading) bar: a picture of which only a part is drawn, the given percentage of
// its width, from the left edge (or from the right edge for the RIGHT direction). The widget
// keeps the picture's size, so the bar does not move as it fills.
#include <string>

#include "engine/base/Ref.h"
#include "engine/render/Texture.h"
#include "engine/widgets/Widget.h"

namespace engine {

class ProgressBar : public Widget {
public:
    enum class Direction { LEFT, RIGHT };

    static ProgressBar* create();
    // A bar that shows nothing when the picture does not load (logged by the cache).
    static ProgressBar* create(const std::string& fileName, float percent = 0);
    static ProgressBar* create(const std::string& fileName, Direction direction, float percent);
    bool init() override;
    const char* getTypeName() const override { return "ProgressBar"; }

    // False (and the picture unchanged) when the file does not load.
    bool loadTexture(const std::string& fileName);
    Texture* getTexture() const { return mTexture.get(); }
    const std::string& getFileName() const { return mFileName; }

    // Clamped to 0..100; a value that is not a number counts as 0.
    void setPercent(float percent);
    float getPercent() const { return mPercent; }
    void setDirection(Direction direction);
    Direction getDirection() const { return mDirection; }

    // The drawn part in the widget's own space.
    Rect getFilledRect() const;

    Size getVirtualRendererSize() const override;
    void draw(Renderer& renderer, const Mat4& transform) override;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

private:
    RefPtr<Texture> mTexture;
    std::string mFileName;
    float mPercent = 100;
    Direction mDirection = Direction::LEFT;
};

// The engine's other word for the progress bar.
using LoadingBar = ProgressBar;

}  // namespace engine
