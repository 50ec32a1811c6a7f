#pragma once
// The control button: a title label over a nine-slice background, with a title, a title colour
// and a background of its own for each state (normal, highlighted, disabled, selected). A state
// given none shows the normal one's. By default the background is sized to the title plus the
// margins ("adjust background image"); with the switch off it keeps its own size, or the
// preferred size when one is set. The button is as large as the union of its title and its
// background, both centred on it. With zoom on touch (the default) a held button grows to 1.1
// times its resting scale over 0.05 s and shrinks back when it is let go.
#include <map>
#include <string>

#include "engine/base/Color.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/widgets/Control.h"

namespace engine {

class ControlButton : public Control {
public:
    static constexpr float kZoomTime = 0.05f;
    static constexpr int kZoomActionTag = 0xCCCB0001;

    // A button with an empty label and no background.
    static ControlButton* create();
    // Null when the label is missing. The background may be null.
    static ControlButton* create(Label* title, NineSliceSprite* background);
    static ControlButton* create(Label* title, NineSliceSprite* background, bool adjustBackground);
    static ControlButton* create(NineSliceSprite* background);
    bool init() override;
    bool initWithLabelAndBackgroundSprite(Label* title, NineSliceSprite* background,
                                          bool adjustBackground);
    const char* getTypeName() const override { return "ControlButton"; }

    // --- title ---------------------------------------------------------------------------------
    void setTitleForState(const std::string& title, State state);
    // The state's own title, or the normal one's when the state has none.
    std::string getTitleForState(State state) const;
    // The title shown now.
    const std::string& getCurrentTitle() const { return mTitleLabel->getString(); }
    void setTitleColorForState(const Color3B& color, State state);
    Color3B getTitleColorForState(State state) const;
    // Replaces the label (its text becomes the normal title).
    void setTitleLabel(Label* label);
    Label* getTitleLabel() const { return mTitleLabel; }
    void setLabelAnchorPoint(const Vec2& anchor);

    // --- backgrounds ---------------------------------------------------------------------------
    // Null clears the state's own background (the normal one shows instead).
    void setBackgroundSpriteForState(NineSliceSprite* sprite, State state);
    NineSliceSprite* getBackgroundSpriteForState(State state) const;
    // The background shown now (null when the button has none).
    NineSliceSprite* getBackgroundSprite() const;

    // --- size ----------------------------------------------------------------------------------
    void setAdjustBackgroundImage(bool adjust);
    bool doesAdjustBackgroundImage() const { return mAdjustBackgroundImage; }
    // Sets every background to this size and turns the adjustment off; the zero size unsets it.
    void setPreferredSize(const Size& size);
    const Size& getPreferredSize() const { return mPreferredSize; }
    // Space between the title and the edges of an adjusted background (24 and 12 by default).
    void setMargins(int horizontal, int vertical);
    int getHorizontalMargin() const { return mMarginH; }
    int getVerticalMargin() const { return mMarginV; }
    // Sizes and places the title and the background of the current state again.
    void needsLayout();

    // --- zoom ----------------------------------------------------------------------------------
    void setZoomOnTouchDown(bool zoom) { mZoomOnTouchDown = zoom; }
    bool getZoomOnTouchDown() const { return mZoomOnTouchDown; }
    void setScaleRatio(float ratio) { mScaleRatio = ratio; }
    float getScaleRatio() const { return mScaleRatio; }

    // A zoomed button that leaves the stage is put back at its resting scale at once.
    void onExit() override;

protected:
    void onPressStateChangedToNormal() override { showState(); }
    void onPressStateChangedToPressed() override { showState(); }
    void onPressStateChangedToDisabled() override { showState(); }

private:
    void showState();
    void zoom(bool in);

    Label* mTitleLabel = nullptr;
    std::map<State, std::string> mTitles;
    std::map<State, Color3B> mTitleColors;
    std::map<State, NineSliceSprite*> mBackgrounds;
    bool mAdjustBackgroundImage = true;
    bool mZoomOnTouchDown = true;
    bool mZoomedIn = false;
    bool mLayingOut = false;
    float mScaleRatio = 1.1f;
    float mRestScaleX = 1, mRestScaleY = 1;
    Size mPreferredSize;
    int mMarginH = 24, mMarginV = 12;
};

}  // namespace engine
