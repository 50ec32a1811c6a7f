/*
 * Turns the running scene and the state around it into one JSON object, and finds nodes by the
 * text they show. toJson drives a single streaming writer from top to bottom, so the helpers run
 * in output order and each must leave the writer balanced: a key is followed by one value, and an
 * opened object or array is closed. writeNode recurses through the node tree, while worldBounds
 * and shownText answer for one node and serve both the dump and the text search.
 */
#include "host/automation/SceneDump.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/audio/SilentAudioEngine.h"
#include "engine/base/Log.h"
#include "engine/base/Utf8.h"
#include "engine/io/FileService.h"
#include "engine/io/SettingsStore.h"
#include "engine/runtime/Director.h"
#include "engine/scene/Label.h"
#include "engine/scene/NineSliceSprite.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/ControlButton.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/MenuItem.h"
#include "engine/widgets/ProgressBar.h"
#include "engine/widgets/TextBMFont.h"
#include "engine/widgets/WidgetFactory.h"
#include "host/ScriptedHost.h"
#include "state/CoinLedger.h"

using namespace engine;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

namespace SceneDump {

namespace {

// Tries the types in turn and lets the first cast that fits decide, so a type derived from another
// one in this chain has to be tested before its base if it needs an answer of its own. An empty
// file name counts as no image, and the dump then leaves the key out.
bool shownImage(const Node* node, std::string& image) {
    if (auto* sprite = dynamic_cast<const Sprite*>(node)) {
        image = sprite->getFileName();
    } else if (auto* slice = dynamic_cast<const NineSliceSprite*>(node)) {
        image = slice->getFileName();
    } else if (auto* view = dynamic_cast<const ImageView*>(node)) {
        // Progress bars too: they are image views drawn in part.
        image = view->getFileName();
    } else if (auto* button = dynamic_cast<const Button*>(node)) {
        image = button->getNormalFile();
    } else if (auto* control = dynamic_cast<const ControlButton*>(node)) {
        // The background of the state the button shows now.
        NineSliceSprite* background = control->getBackgroundSprite();
        // A missing background becomes the empty name, which the check at the end turns into
        // false.
        image = background != nullptr ? background->getFileName() : std::string();
    } else {
        return false;
    }
    return !image.empty();
}

// Every text goes out as valid UTF-8, whatever bytes a label, a setting or a log line holds, so
// that the dump stays valid JSON.
void writeText(Writer& w, const std::string& value) {
    const std::string valid = validUtf8(value);
    // The length is passed along, so a text with a zero byte inside is written whole instead of
    // being cut there.
    w.String(valid.c_str(), static_cast<rapidjson::SizeType>(valid.size()));
}

void writeKey(Writer& w, const std::string& key) {
    const std::string valid = validUtf8(key);
    w.Key(valid.c_str(), static_cast<rapidjson::SizeType>(valid.size()));
}

// The key is written as given, which suits the fixed names used here; a key that comes from data
// goes through writeKey.
void writeString(Writer& w, const char* key, const std::string& value) {
    w.Key(key);
    writeText(w, value);
}

// Writes the node and then its whole subtree in getChildren() order. Hidden nodes are written too,
// so a reader has to look at the flags itself.
void writeNode(Writer& w, const Node* node) {
    w.StartObject();
    writeString(w, "type", node->getTypeName());
    w.Key("tag");
    w.Int(node->getTag());
    writeString(w, "name", node->getName());
    // x and y are the anchor point in world space, not a corner of the box. An unrotated node 100
    // wide, anchored at its middle with its left edge at 50, gives x 100 and left 50.
    Vec2 anchor = node->convertToWorldSpace(node->getAnchorPointInPoints());
    Rect box = worldBounds(node);
    w.Key("x");
    w.Double(anchor.x);
    w.Key("y");
    w.Double(anchor.y);
    w.Key("w");
    w.Double(box.size.width);
    w.Key("h");
    w.Double(box.size.height);
    // The box itself, for checks that every element lies inside the visible rectangle.
    w.Key("left");
    w.Double(box.origin.x);
    w.Key("bottom");
    w.Double(box.origin.y);
    w.Key("scaleX");
    w.Double(node->getScaleX());
    w.Key("scaleY");
    w.Double(node->getScaleY());
    w.Key("rotation");
    w.Double(node->getRotation());
    w.Key("visible");
    // This is the node's own flag: a node under a hidden parent can still say true here.
    // isOnScreen is the test that takes the ancestors into account.
    w.Bool(node->isVisible());
    w.Key("opacity");
    w.Int(node->getOpacity());
    // Room for '#', six hex digits and the closing zero; red 255, green 128, blue 0 gives
    // "#ff8000".
    char colour[8];
    const Color3B& c = node->getColor();
    std::snprintf(colour, sizeof colour, "#%02x%02x%02x", c.r, c.g, c.b);
    writeString(w, "color", colour);
    std::string text, image;
    // "text" and "image" appear just on nodes that have them. A label with an empty string still
    // gets "text", because shownText goes by the type, while an empty image name drops "image".
    if (shownText(node, text))
        writeString(w, "text", text);
    if (shownImage(node, image))
        writeString(w, "image", image);
    if (auto* widget = dynamic_cast<const Widget*>(node)) {
        w.Key("enabled");
        w.Bool(widget->isEnabled());
    } else if (auto* item = dynamic_cast<const MenuItem*>(node)) {
        w.Key("enabled");
        w.Bool(item->isEnabled());
    }
    w.Key("children");
    w.StartArray();
    for (const Node* child : node->getChildren())
        writeNode(w, child);
    w.EndArray();
    w.EndObject();
}

// Writes the settings as one object, with booleans and integers kept as JSON types.
void writeSettings(Writer& w) {
    w.StartObject();
    for (const auto& entry : SettingsStore::getInstance().allEntries()) {
        writeKey(w, entry.key);
        switch (entry.value.getType()) {
            case Value::Type::Bool:
                w.Bool(entry.value.asBool());
                break;
            case Value::Type::Int:
                w.Int(entry.value.asInt());
                break;
            // Whatever is neither Bool nor Int goes out as its string form, so a fractional number
            // appears in quotes.
            default: {
                std::string s = entry.value.asString();
                writeText(w, s);
            }
        }
    }
    w.EndObject();
}

void writeHost(Writer& w, const ScriptedHost& host) {
    w.StartArray();
    for (const HostCall& call : host.calls()) {
        w.StartObject();
        writeString(w, "method", call.method);
        w.Key("arg");
        // The variant holds one alternative at a time, so at most one of these three tests writes
        // a value after the key.
        if (auto* i = std::get_if<int>(&call.arg))
            w.Int(*i);
        if (auto* b = std::get_if<bool>(&call.arg))
            w.Bool(*b);
        if (auto* s = std::get_if<std::string>(&call.arg)) {
            writeText(w, *s);
        }
        w.EndObject();
    }
    w.EndArray();
}

// Visits a node before its children and carries on after a match, so a later match replaces an
// earlier one. With two equal texts on screen, the one reached last is left in `found`.
void collectText(Node* node, const std::string& text, Node*& found) {
    std::string shown;
    if (shownText(node, shown) && shown == text && isOnScreen(node))
        found = node;
    for (Node* child : node->getChildren())
        collectText(child, text, found);
}

}  // namespace

Rect worldBounds(const Node* node) {
    // The rectangle starts at the node's own origin and is carried through the full transform,
    // parents included. A node of 100 by 40 turned by 90 degrees therefore gives a box of 40 by
    // 100.
    const Size& size = node->getContentSize();
    return node->getNodeToWorldTransform().toAffine().apply(Rect(0, 0, size.width, size.height));
}

// The result tells whether the node is of a kind that shows text, not whether the text is
// non-empty. On false, `text` is left untouched, so callers test the result first.
bool shownText(const Node* node, std::string& text) {
    if (auto* label = dynamic_cast<const Label*>(node)) {
        text = label->getString();
        return true;
    }
    // Buttons draw their titles through label nodes that are not children.
    if (auto* control = dynamic_cast<const ControlButton*>(node)) {
        text = control->getCurrentTitle();
        return true;
    }
    if (auto* button = dynamic_cast<const Button*>(node)) {
        text = button->getTitleText();
        return true;
    }
    if (auto* widgetText = dynamic_cast<const TextBMFont*>(node)) {
        text = widgetText->getString();
        return true;
    }
    return false;
}

// Walks up to the root, since one hidden or zero-scaled ancestor hides everything below it.
// Opacity is not considered: a fully transparent node can still pass.
bool isOnScreen(const Node* node) {
    for (const Node* n = node; n; n = n->getParent()) {
        if (!n->isVisible() || n->getScaleX() == 0 || n->getScaleY() == 0)
            return false;
    }
    Rect box = worldBounds(node);
    // The centre decides, which is also the point ScreenProbe::tap touches. In a visible rectangle
    // 640 wide starting at 0, a box from 600 to 700 has its centre at 650 and fails, although part
    // of it shows.
    Vec2 centre(box.getMidX(), box.getMidY());
    return Director::getInstance()->getVisibleRect().containsPoint(centre);
}

Node* findTopmostText(Node* root, const std::string& text) {
    Node* found = nullptr;
    if (root)
        collectText(root, text, found);
    return found;
}

// The order of the blocks below is the order of the keys in the output. `running` may be null, and
// both places that use it allow for that.
std::string toJson(const ScriptedHost& host, const CapturingLog& log) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    Director* director = Director::getInstance();
    Scene* running = director->getRunningScene();
    w.StartObject();
    w.Key("scene");
    // No running scene is written as -1 here, whereas ScreenProbe::screen() answers 0. During a
    // transition this is the tag of the transition scene itself, not of the incoming one.
    w.Int(running ? running->getTag() : -1);
    {
        // The frame in pixels and the visible rectangle in design points.
        const Size frame = director->getFrameSize();
        const Rect visible = director->getVisibleRect();
        w.Key("view");
        w.StartObject();
        const std::pair<const char*, double> fields[] = {
            {"frameWidth", frame.width},   {"frameHeight", frame.height},
            {"left", visible.origin.x},    {"bottom", visible.origin.y},
            {"width", visible.size.width}, {"height", visible.size.height}};
        for (const auto& [key, value] : fields) {
            w.Key(key);
            w.Double(value);
        }
        w.EndObject();
    }
    w.Key("stack");
    w.StartArray();
    for (int tag : director->getSceneStackTags())
        w.Int(tag);
    w.EndArray();
    w.Key("settings");
    writeSettings(w);
    w.Key("host");
    writeHost(w, host);
    // What the coin ledger has credited and charged since the game state was loaded.
    const CoinLedger::Totals totals = CoinLedger::totals();
    w.Key("ledger");
    w.StartObject();
    w.Key("credited");
    w.Int64(totals.credited);
    w.Key("charged");
    w.Int64(totals.charged);
    w.EndObject();
    w.Key("log");
    w.StartArray();
    for (const std::string& line : log.lines()) {
        writeText(w, line);
    }
    w.EndArray();
    // The widget kinds layouts can name, the game's own among them once start-up registered them.
    w.Key("widgetClasses");
    w.StartArray();
    for (const std::string& name : WidgetFactory::getInstance().getClassNames())
        w.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    w.EndArray();
    w.Key("searchPaths");
    w.StartArray();
    for (const std::string& path : FileService::getInstance().getSearchPaths()) {
        writeText(w, path);
    }
    w.EndArray();
    w.Key("sounds");
    w.StartArray();
    // Without a silent engine the array is still written, only empty, so the "sounds" key is there
    // either way.
    if (auto* silent = SilentAudioEngine::current()) {
        for (const std::string& name : silent->playedNames()) {
            writeText(w, name);
        }
    }
    w.EndArray();
    w.Key("tree");
    if (running) {
        writeNode(w, running);
    } else {
        // The key has already been written, so a value must follow even when no scene runs.
        w.Null();
    }
    w.EndObject();
    // The text is copied into the returned string, because the buffer ends with this call.
    return buffer.GetString();
}

}  // namespace SceneDump
