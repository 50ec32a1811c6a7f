#pragma once
// The jelly button: the engine's push-button widget with two additions. The title scale is the
// resting scale of the title label (the press zoom is added to it), and the jelly effect turns
// the zooms of a press and of a release into elastic bounces of half a second. The widget is
// known to the widget factory as "QZXButton". Copying a button's properties (the clone step)
// copies the standard ones but keeps the copy's own title scale and jelly switch.
#include <string>

#include "engine/widgets/Button.h"

class QZXButton : public engine::Button {
public:
    static constexpr float kJellyTime = 0.5f;
    static constexpr float kJellyPeriod = 0.3f;

    // Makes the widget factory know the class as "QZXButton". Start-up calls it: a registration
    // by a static object beside the class would be dropped by the linker from a program that
    // names the class nowhere else.
    static void registerWithFactory();

    static QZXButton* create();
    static QZXButton* create(const std::string& normal, const std::string& pressed = "",
                             const std::string& disabled = "",
                             TextureResType type = TextureResType::LOCAL);
    bool init() override;
    const char* getTypeName() const override { return "QZXButton"; }
    std::string getDescription() const override { return "QZXButton"; }

    // Stores the scale and shows the title at it at once.
    void setTitleScale(float scale);
    float getTitleScale() const { return mTitleScale; }
    void setJellyEffectEnable(bool enable) { mJellyEffect = enable; }
    bool getJellyEffectEnable() const { return mJellyEffect; }

protected:
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    engine::Widget* createCloneInstance() const override;

private:
    // A zoom to the scale: 0.05 s straight, or the elastic bounce with the jelly effect on.
    engine::Action* zoomTo(float scaleX, float scaleY) const;

    float mTitleScale = 1.0f;
    bool mJellyEffect = false;
};
