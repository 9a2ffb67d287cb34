// The log layer of the log store: an on-screen scroll view of the stored lines for
// debugging, one label per line, 50 points apart from the bottom up. Every layer of one
// store shares its line counter, so a second layer continues where the first stopped.
// The "luaLog" listener outlives the layer until the store's clean; it holds the scroll
// view and the store weakly and places nothing once either has been destroyed.
#include <memory>

#include "core/CocosManager.h"
#include "core/LogManager.h"
#include "engine/Director.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/ScrollView.h"

namespace playdock {

namespace {

constexpr float kLineSpacing = 50;
constexpr float kFontSize = 25;
constexpr float kTopMargin = 30;
constexpr float kBottomOffset = 20;
constexpr float kScrollBarWidth = 10;
constexpr float kContainerWidthFactor = 4;

// The scroll view that holds the labels, sized to the window.
std::shared_ptr<engine::ui::ScrollView> createLogView(const engine::Size& winSize) {
    auto view = engine::ui::ScrollView::create();
    view->setTouchEnabled(true);
    view->setSwallowTouches(false);
    view->setBounceEnabled(true);
    view->setDirection(engine::ui::ScrollView::Direction::BOTH);
    view->setContentSize(engine::Size(winSize.width, winSize.height - kTopMargin));
    view->setAnchorPoint(engine::Vec2(0, 0));
    view->setPosition(engine::Vec2(0, kBottomOffset));
    view->setScrollBarWidth(kScrollBarWidth);
    return view;
}

// Places one line as a label at the store's counter, grows the container to the
// counter's height, then moves the counter on.
void placeLine(LogManager& store, engine::ui::ScrollView& view, const std::string& text) {
    const engine::Size winSize = engine::Director::getInstance()->getWinSize();
    const int line = store.getLine();
    const float height = kLineSpacing * static_cast<float>(line);
    if (auto label = engine::Label::createWithSystemFont(text, "Arial", kFontSize)) {
        label->setAnchorPoint(engine::Vec2(0, 0.5f));
        label->setTextColor(engine::Color4B(255, 255, 255, 255));
        label->setPosition(engine::Vec2(0, height));
        view.addChild(label);
    }
    view.setInnerContainerSize(engine::Size(kContainerWidthFactor * winSize.width, height));
    store.setLine(line + 1);
}

}  // namespace

std::shared_ptr<engine::Layer> LogManager::getLayer() {
    auto layer = engine::Layer::create();
    layer->setTouchEnabled(false);
    layer->setPosition(engine::Vec2(0, 0));
    const auto view = createLogView(engine::Director::getInstance()->getWinSize());
    layer->addChild(view);

    for (const std::string& line : _logInfo) {
        placeLine(*this, *view, line);
    }

    const std::weak_ptr<engine::ui::ScrollView> weakView = view;
    const std::weak_ptr<LogManager> weakStore = weak_from_this();
    addListener(CocosManager::getInstance()->getEventManager()->registerEvent(
        "luaLog", [weakView, weakStore](const Value* userData) {
            const auto liveView = weakView.lock();
            const auto liveStore = weakStore.lock();
            if (liveView && liveStore) {
                placeLine(*liveStore, *liveView, textOf(userData));
            }
        }));
    return layer;
}

}  // namespace playdock
