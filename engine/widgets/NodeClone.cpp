/*
 * Copies a tree of scene nodes by recursion. A widget is left to its own clone; for other nodes a
 * bare node of a supported kind is built with its kind's own data, then given the common
 * properties, then the copies of its children. A null result at any level means that the node,
 * with everything below it, is missing from the copy.
 */
#include "engine/widgets/NodeClone.h"

#include <typeinfo>

#include "engine/base/Log.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Widget.h"

namespace engine {

void copyNodeProperties(Node& to, const Node& from) {
    to.setVisible(from.isVisible());
    to.setTag(from.getTag());
    to.setName(from.getName());
    to.setIgnoreAnchorPointForPosition(from.isIgnoreAnchorPointForPosition());
    to.setAnchorPoint(from.getAnchorPoint());
    to.setPosition(from.getPosition());
    to.setScale(from.getScaleX(), from.getScaleY());
    to.setRotation3D(from.getRotation3D());
    to.setCascadeOpacityEnabled(from.isCascadeOpacityEnabled());
    to.setCascadeColorEnabled(from.isCascadeColorEnabled());
    to.setColor(from.getColor());
    to.setOpacity(from.getOpacity());
    to.setLocalZOrder(from.getLocalZOrder());
}

namespace {

// Builds the node without common properties or children. The casts accept derived classes too, so
// a class derived from Label comes out as a plain Label.
Node* cloneOwnNode(const Node& node) {
    if (auto* label = dynamic_cast<const Label*>(&node)) {
        Label* copy = Label::create();
        if (!label->getBMFontFilePath().empty())
            copy->setBMFontFilePath(label->getBMFontFilePath());
        copy->setAlignment(label->getTextAlignment());
        copy->setMaxLineWidth(label->getMaxLineWidth());
        copy->setString(label->getString());
        return copy;
    }
    // Tested before the sprite, so a node that is both keeps its cap insets.
    if (auto* slices = dynamic_cast<const NineSliceSprite*>(&node)) {
        NineSliceSprite* copy =
            NineSliceSprite::createWithTexture(slices->getTexture(), slices->getCapInsets());
        if (copy != nullptr)
            copy->setContentSize(slices->getContentSize());
        return copy;
    }
    if (auto* sprite = dynamic_cast<const Sprite*>(&node)) {
        Sprite* copy =
            sprite->getTexture() != nullptr
                ? Sprite::createWithTexture(sprite->getTexture(), sprite->getTextureRect())
                : Sprite::create();
        if (copy == nullptr)
            return nullptr;
        // Set explicitly so that a sprite stretched to a size other than its texture rectangle's
        // keeps that size.
        copy->setContentSize(sprite->getContentSize());
        copy->setFlippedX(sprite->isFlippedX());
        copy->setFlippedY(sprite->isFlippedY());
        copy->setBlendFunc(sprite->getBlendFunc());
        return copy;
    }
    // An exact type test, unlike the casts above: each node class derives from Node, and a cast
    // would turn unknown kinds into plain nodes instead of reaching the log line.
    if (typeid(node) == typeid(Node)) {
        Node* copy = Node::create();
        copy->setContentSize(node.getContentSize());
        return copy;
    }
    log("cloneNode: a %s cannot be copied and is left out of the copy", node.getTypeName());
    return nullptr;
}

}  // namespace

Node* cloneNode(const Node& node) {
    // A widget copies its own properties and children.
    if (auto* widget = dynamic_cast<const Widget*>(&node))
        return widget->clone();
    Node* copy = cloneOwnNode(node);
    if (copy == nullptr)
        return nullptr;
    copyNodeProperties(*copy, node);
    // A child that cannot be copied is skipped and its siblings are still copied, so the copy may
    // have fewer children and an index into one list need not fit the other.
    for (Node* child : node.getChildren()) {
        if (Node* childCopy = cloneNode(*child))
            copy->addChild(childCopy, child->getLocalZOrder());
    }
    return copy;
}

}  // namespace engine
