#pragma once
// The widget factory: creates a widget from its class name, as layouts that name their widgets
// by class need. The engine's own widgets are known from the start; other kinds (the game's
// own buttons) register themselves with a WidgetRegistration at start-up.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/widgets/Widget.h"

namespace engine {

class WidgetFactory {
public:
    using Creator = std::function<Widget*()>;

    static WidgetFactory& getInstance();

    // A second registration of a name replaces the first (logged).
    void registerType(const std::string& className, Creator creator);
    bool isRegistered(const std::string& className) const;
    // A new widget handed to reference counting; null (logged) for an unknown class name or a
    // construction that failed.
    Widget* createWidget(const std::string& className) const;
    std::vector<std::string> getClassNames() const;

private:
    WidgetFactory();
    std::map<std::string, Creator> mCreators;
};

// Registers a kind of widget while the program starts: a static object of this type beside
// the widget's code.
struct WidgetRegistration {
    WidgetRegistration(const std::string& className, WidgetFactory::Creator creator) {
        WidgetFactory::getInstance().registerType(className, std::move(creator));
    }
};

}  // namespace engine
