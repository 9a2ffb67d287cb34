// The utilities `Utils`: stateless helpers for game modules and the framework (path
// splitting, version checks, UTF-8 counting and cutting, list and value helpers, geometry,
// node helpers, a one-shot timer) and the cached-texture report of the memory telemetry.
//
// Texts are byte strings; the UTF-8 helpers step by the length a lead byte announces and
// never read outside the text, whatever its bytes. An absent text is an empty optional.
// `visibleSize` is the director's visible size taken when the module "core.Utils" is loaded
// from the registry (at the first use after the registry was emptied), so it stays fixed
// for one launch.
#pragma once

#include "engine/Export.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Geometry.h"
#include "engine/Scheduler.h"
#include "util/Value.h"

namespace engine {
class Layer;
class Node;
class Sprite;
namespace ui {
class Widget;
}  // namespace ui
}  // namespace engine

namespace playdock {

inline constexpr const char* kUtilsModule = "core.Utils";

// What a lead byte says about its UTF-8 character: its length in bytes, and whether the
// byte cannot start a character (it then counts as a character of one byte).
struct PLAYDOCK_API CharSize {
    std::size_t length = 0;
    bool error = false;
    bool operator==(const CharSize&) const = default;
};

class PLAYDOCK_API Utils {
public:
    // A tenth of the full opacity 255.
    static constexpr double Opacity = 25.5;
    // Pi to seven decimals, the value getDegree works with.
    static constexpr double PI = 3.1415926;
    // The director's visible size as it was when the module was loaded.
    static engine::Size visibleSize();

    // ---- Text ------------------------------------------------------------------------

    // The text up to and including its last separator; the text itself when the separator
    // does not occur; "" for an absent text.
    static std::string findLastOfPrefix(std::optional<std::string_view> text,
                                        std::string_view separator);
    // The part after (after == true) or before (otherwise) the last separator, without the
    // separator; the text itself when the separator does not occur; "" for an absent text.
    static std::string getStrPart(std::optional<std::string_view> text, std::string_view separator,
                                  bool after);
    // The same with a flag of any kind: only the boolean true selects the part after.
    static std::string getStrPart(std::optional<std::string_view> text, std::string_view separator,
                                  const Value* after);
    static std::string getStrPart(std::optional<std::string_view> text, std::string_view separator,
                                  const Value& after);

    // True when the dotted version `current` is at least `required`, comparing components
    // as numbers; false when either is absent or no text, or a compared component is no
    // number (a missing component of `current` counts as 0).
    static bool checkAppVersion(const Value* current, const Value* required);
    static bool checkAppVersion(std::string_view current, std::string_view required);

    // The UTF-8 length announced by a lead byte (0 for an absent byte). Values outside
    // 0..255 cannot start a character.
    static CharSize checkCharSize(std::optional<int> byte);
    // The number of characters of a UTF-8 text.
    static std::size_t utf8len(std::string_view text);
    // `count` characters from character `first` (counted from 1); "" when nothing is left.
    static std::string utf8sub(std::string_view text, std::int64_t first, std::int64_t count);

    // ---- Data ------------------------------------------------------------------------

    // A new list of the values of a list (in order) or of a map (in key order), each
    // value once, at its first place. Equal values are the same value: numbers by their
    // value as doubles (1 and 1.0 are one), texts by bytes, lists and maps by contents
    // (values have no identity), every NaN one value. No list or map gives an empty list.
    static Value table_unique(const Value& list);

    // A deep copy. A Value owns all it holds: no two members can share one table and no
    // table can contain itself, so its plain copy is already deep. Sharing exists only
    // between SharedValue handles (records seen by several owners); the overloads below
    // copy those, one new record per original within one call, so that handles that
    // shared a record share its copy. A record cannot hold a handle, so there are no cycles.
    static Value deepcopy(const Value& value);
    // A new record holding a copy of the shared one; null stays null.
    static SharedValue deepcopy(const SharedValue& record);
    // New records for the shared ones; members that shared one record share one new record.
    static std::vector<SharedValue> deepcopy(const std::vector<SharedValue>& records);
    static std::map<std::string, SharedValue> deepcopy(
        const std::map<std::string, SharedValue>& records);

    // ---- Geometry --------------------------------------------------------------------

    // The distance between two points.
    static double getDistance(const engine::Vec2& first, const engine::Vec2& second);
    // The direction from `second` to `first` in degrees, counter-clockwise from the x axis.
    static double getDegree(const engine::Vec2& first, const engine::Vec2& second);

    // ---- Nodes and time --------------------------------------------------------------

    // The listener of addTouchEventListener: called with the widget after a press ended.
    using PressListener = std::function<void(engine::Node* widget)>;

    // Press feedback on a widget (a button): its x scale now becomes its rest scale
    // (oriScale); a touch that begins scales it to rest + offset in 0.05 s, and one that
    // ends or is cancelled scales it back; only an ended touch then calls the listener.
    // Replaces the widget's touch callback. Nothing without a widget or a listener.
    static void addTouchEventListener(engine::ui::Widget* widget, PressListener listener,
                                      float offset = -0.1f);
    // The rest scale addTouchEventListener stored for the widget; nullopt when none.
    static std::optional<float> getOriScale(const engine::Node* widget);

    // The first node named `name` in the tree (the root first, then each child's subtree
    // in child order); nullptr when none, or when the root or the name is absent.
    static std::shared_ptr<engine::Node> seekNodeByName(engine::Node* root,
                                                        std::optional<std::string_view> name);
    // Shakes the node left and right for 0.8 s, ending where it began, then calls the
    // callback (if any). Nothing for a null node.
    static void shakeNode(engine::Node* node, std::function<void()> callback = {});
    // A layer that swallows every touch while it is on the stage, holding a scale-9 sprite
    // of "pic_black.png" (cap insets 3, 3, 3, 3) of the director's visible size at the
    // opacity (default 127.5, cut to a whole number within 0..255). The sprite keeps its
    // default centre anchor at the layer's origin. The root and the colour have no effect.
    static std::shared_ptr<engine::Layer> createMaskLayer(
        engine::Node* root = nullptr, std::optional<double> opacity = std::nullopt,
        std::optional<engine::Color3B> color = std::nullopt);
    // A new sprite (on no parent) showing the node and its subtree drawn over opaque black
    // into a render texture of the director's visible size; nullptr without a node or
    // when the visible size is empty.
    static std::shared_ptr<engine::Sprite> screenCapture(engine::Node* root);
    // Calls the callback once after `delay` seconds through a scheduler entry that belongs
    // to no node; the handle removes it before it fires.
    static engine::ScheduleId delayDoSomething(std::function<void()> callback, float delay);

    // ---- Cached textures -------------------------------------------------------------

    // The cached-texture report of the engine's texture cache: "cocos_message" ("@" and
    // the JSON list of textures above 5 MB), "cocos_texture_number", "cocos_texture_ram".
    static Value getCachedTextureInfo();
    // The same report built from a texture cache information text.
    static Value parseCachedTextureInfo(std::string_view info);
};

}  // namespace playdock
