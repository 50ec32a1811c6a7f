/*
 * Makes widgets from class names by looking up a table of creator functions. The constructor fills
 * the table with the built-in kinds, registerType() adds or replaces entries, and createWidget()
 * runs the creator found. The one shared instance is built at the first getInstance() call.
 */
#include "engine/widgets/WidgetFactory.h"

#include "engine/base/Log.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ControlButton.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/ProgressBar.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/TextBMFont.h"

namespace engine {

WidgetFactory& WidgetFactory::getInstance() {
    static WidgetFactory factory;
    return factory;
}

WidgetFactory::WidgetFactory() {
    // "LoadingBar" and "ProgressBar" are two names for the same class, so a widget made under
    // either reports the type name of ProgressBar.
    mCreators = {
        {"Widget", [] { return Widget::create(); }},
        {"Button", [] { return Button::create(); }},
        {"ControlButton", [] { return ControlButton::create(); }},
        {"ImageView", [] { return ImageView::create(); }},
        {"Layout", [] { return Layout::create(); }},
        {"ScrollView", [] { return ScrollView::create(); }},
        {"ListView", [] { return ListView::create(); }},
        {"LoadingBar", [] { return ProgressBar::create(); }},
        {"ProgressBar", [] { return ProgressBar::create(); }},
        {"TextBMFont", [] { return TextBMFont::create(); }},
    };
}

void WidgetFactory::registerType(const std::string& className, Creator creator) {
    // An empty std::function would throw when called, so it is kept out of the table and
    // createWidget() can call what it finds unchecked.
    if (!creator)
        return;
    if (mCreators.count(className) != 0)
        log("WidgetFactory: \"%s\" registered again; the later one is used", className.c_str());
    mCreators[className] = std::move(creator);
}

bool WidgetFactory::isRegistered(const std::string& className) const {
    return mCreators.count(className) != 0;
}

Widget* WidgetFactory::createWidget(const std::string& className) const {
    auto found = mCreators.find(className);
    if (found == mCreators.end()) {
        log("WidgetFactory: no widget class \"%s\"", className.c_str());
        return nullptr;
    }
    Widget* widget = found->second();
    // A creator may return null; that is logged and passed on, so callers must check the result
    // for this case as well as for an unknown name.
    if (widget == nullptr)
        log("WidgetFactory: a \"%s\" could not be made", className.c_str());
    return widget;
}

std::vector<std::string> WidgetFactory::getClassNames() const {
    std::vector<std::string> names;
    for (const auto& entry : mCreators)
        names.push_back(entry.first);
    return names;
}

}  // namespace engine
