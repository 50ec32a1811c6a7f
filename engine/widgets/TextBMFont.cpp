/*
 * Shows a text through one label kept as a renderer node, with the label's size serving as the
 * widget's size. Changes to font, text or alignment end in fitToText(), which measures the label
 * again and, through onSizeChanged(), puts it back in the centre. init() must have run first,
 * since the setters use the label unchecked.
 */
#include "engine/widgets/TextBMFont.h"

namespace engine {

TextBMFont* TextBMFont::create() {
    return makeRef<TextBMFont>();
}

TextBMFont* TextBMFont::create(const std::string& text, const std::string& fontFile) {
    return makeRef<TextBMFont>([&](TextBMFont& widget) {
        if (!widget.init())
            return false;
        // The result is not looked at, so a font that fails to load still yields a widget holding
        // its text.
        widget.setFntFile(fontFile);
        widget.setString(text);
        return true;
    });
}

bool TextBMFont::init() {
    if (!Widget::init())
        return false;
    mIgnoreSize = true;
    mLabel = Label::create();
    if (mLabel == nullptr)
        return false;
    mLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    addProtectedChild(mLabel);
    return true;
}

bool TextBMFont::setFntFile(const std::string& fontFile) {
    if (!mLabel->setBMFontFilePath(fontFile))
        return false;
    fitToText();
    return true;
}

void TextBMFont::setString(const std::string& text) {
    mLabel->setString(text);
    fitToText();
}

std::size_t TextBMFont::getStringLength() const {
    return decodeUtf8(mLabel->getString()).size();
}

void TextBMFont::setTextHorizontalAlignment(TextHAlignment alignment) {
    mLabel->setAlignment(alignment);
    fitToText();
}

void TextBMFont::fitToText() {
    // Hands the stored request back unchanged: Widget::setContentSize() measures the label while
    // mIgnoreSize is set, and the request survives for when it is cleared.
    setContentSize(mCustomSize);
}

Size TextBMFont::getVirtualRendererSize() const {
    return mLabel ? mLabel->getContentSize() : Size();
}

void TextBMFont::onSizeChanged() {
    if (mLabel != nullptr)
        mLabel->setPosition(mContentSize.width / 2, mContentSize.height / 2);
}

Widget* TextBMFont::createCloneInstance() const {
    return TextBMFont::create();
}

void TextBMFont::copySpecialProperties(const Widget* model) {
    auto* text = dynamic_cast<const TextBMFont*>(model);
    if (text == nullptr)
        return;
    if (!text->getFntFile().empty())
        setFntFile(text->getFntFile());
    mLabel->setAlignment(text->mLabel->getTextAlignment());
    setString(text->getString());
}

}  // namespace engine
