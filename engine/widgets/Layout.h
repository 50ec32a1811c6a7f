#pragma once
// The container widget: a widget of a given size that holds other widgets and nodes, with an
// optional solid background colour and an optional clip of everything it draws (children
// included) to its own rectangle. A clipping container also hides touches outside it from the
// widgets inside.
#include <cstdint>

#include "engine/base/Color.h"
#include "engine/widgets/Widget.h"

namespace engine {

class Layout : public Widget {
public:
    enum class BackGroundColorType { NONE, SOLID };

    static Layout* create();
    bool init() override;
    const char* getTypeName() const override { return "Layout"; }

    void setBackGroundColorType(BackGroundColorType type);
    BackGroundColorType getBackGroundColorType() const { return mColorType; }
    void setBackGroundColor(const Color3B& color);
    const Color3B& getBackGroundColor() const { return mBackGroundColor; }
    void setBackGroundColorOpacity(std::uint8_t opacity);
    std::uint8_t getBackGroundColorOpacity() const { return mBackGroundOpacity; }

    virtual void setClippingEnabled(bool enabled);
    bool isClippingEnabled() const { return mClipping; }

    void visit(Renderer& renderer, const Mat4& parentTransform) override;
    void draw(Renderer& renderer, const Mat4& transform) override;

protected:
    Widget* createCloneInstance() const override;
    void copySpecialProperties(const Widget* model) override;

private:
    BackGroundColorType mColorType = BackGroundColorType::NONE;
    Color3B mBackGroundColor = Color3B::WHITE;
    std::uint8_t mBackGroundOpacity = 255;
    bool mClipping = false;
};

// The engine's other word for the container widget.
using Container = Layout;

}  // namespace engine
