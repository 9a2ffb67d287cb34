// The scene base's own overlays: the Android back picture, the four corner marks and the AI
// entry with its snapshot hand-off. They lie above everything the game adds (drawing
// orders 1001 to 1003). W and H are the director's visible size at creation.
//
// The AI entry's click draws the scene, without the entry and the back picture, into a
// render target of the visible size and saves it as "CocosSnapshot/screenshot.png" under
// the writable path; 0.25 s later the picture goes to the host ("click_ai_entry") and the
// game pauses. `_isScreenshot` keeps a second click from starting another snapshot
// meanwhile. A snapshot that cannot be saved is not handed over: the host would show the
// previous click's picture.
#include <cmath>

#include "bridge/NativeInterFace.h"
#include "bridge/internal/PlatformTraits.h"
#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "game/BaseScene.h"
#include "game/GameManager.h"

namespace playdock {

namespace {

constexpr const char* kBackPicture = "back.png";
constexpr const char* kMarkPicture = "mark/mark.png";
constexpr const char* kAIEntryPicture = "ai_btn.png";
constexpr const char* kSnapshotFolder = "CocosSnapshot";
constexpr const char* kSnapshotFile = "CocosSnapshot/screenshot.png";

// Where the back picture's centre lies: (48, H - kBackPictureDrop).
constexpr float kBackPictureX = 48;
constexpr float kBackPictureDrop = 90;
// Where the AI entry's bottom right corner lies: (W - kAIEntryInset, kAIEntryY).
constexpr float kAIEntryInset = 35;
constexpr float kAIEntryY = 455;
// Seconds after creation at which the AI entry shows itself.
constexpr float kAIEntryRevealDelay = 5;
// Seconds between the snapshot and its hand-off to the host.
constexpr float kHandOffDelay = 0.25f;

// One corner mark: its anchor, and its position as fractions of the visible size.
struct CornerMark {
    engine::Vec2 anchor;
    engine::Vec2 placeInVisibleSize;
};

// Top left first: it is the one whose failure is reported.
constexpr CornerMark kCornerMarks[] = {
    {{0, 1}, {0, 1}},
    {{0, 0}, {0, 0}},
    {{1, 1}, {1, 1}},
    {{1, 0}, {1, 0}},
};

// The director's visible size.
engine::Size visibleSize() {
    return engine::Director::getInstance()->getVisibleSize();
}

// True when the configuration's pixes is a number other than 0.
bool asksForBackPicture(const SharedValue& configJson) {
    const Value* pixes = configJson ? member(*configJson, "pixes") : nullptr;
    return pixes != nullptr && pixes->is_number() && pixes->get<double>() != 0;
}

// The AI entry's click telemetry.
void sendAIEntryClick() {
    Value body = {{"event_name", "AIvideoPage_permanententrance_click"}, {"entrance", "2"}};
    ccSensorCmd("click", &body, true);
}

// Draws the scene into a new render target of the visible size (rounded up), without
// clearing it first; null when no target of that size can be made.
std::shared_ptr<engine::RenderTexture> drawIntoTarget(engine::Node& scene) {
    const engine::Size size = visibleSize();
    const auto target = engine::RenderTexture::create(static_cast<int>(std::ceil(size.width)),
                                                      static_cast<int>(std::ceil(size.height)));
    if (target) {
        target->begin();
        scene.visit();
        target->end();
    }
    return target;
}

}  // namespace

void BaseScene::addPicBack() {
    if (!bridge::platformTraits().backPicture || !asksForBackPicture(_configJson)) {
        return;
    }
    const auto picture = engine::Sprite::create(kBackPicture);
    if (!picture) {
        return;
    }
    picture->setPosition(kBackPictureX, visibleSize().height - kBackPictureDrop);
    addChild(picture, BACK_PIC);
    _backPic = picture;
}

void BaseScene::addCocosMark() {
    if (!engine::FileUtils::getInstance()->isFileExist(kMarkPicture)) {
        ccSensorLog(Value("cocos_mark_path_nil"));
        return;
    }
    const engine::Size size = visibleSize();
    for (const CornerMark& corner : kCornerMarks) {
        const auto mark = engine::Sprite::create(kMarkPicture);
        if (!mark) {
            if (&corner == &kCornerMarks[0]) {
                ccSensorLog(Value("cocos_mark_file_error"));
            }
            continue;
        }
        mark->setAnchorPoint(corner.anchor);
        mark->setPosition(size.width * corner.placeInVisibleSize.x,
                          size.height * corner.placeInVisibleSize.y);
        addChild(mark, MARK_PIC);
    }
}

void BaseScene::checkShowAIEntry() {
    _isScreenshot = false;
    if (!truthy(_configJson ? member(*_configJson, "ai_entry_visible") : nullptr)) {
        return;
    }
    if (!engine::FileUtils::getInstance()->isFileExist(kAIEntryPicture)) {
        ccSensorLog(Value("cocos_ai_entry_path_nil"));
        return;
    }
    const auto button = engine::ui::Button::create(kAIEntryPicture, kAIEntryPicture);
    if (!button) {
        ccSensorLog(Value("cocos_ai_entry_file_error"));
        return;
    }
    button->setAnchorPoint(engine::Vec2(1, 0));
    button->setPosition(visibleSize().width - kAIEntryInset, kAIEntryY);
    addChild(button, AI_ENTRY);
    _aiEntryBtn = button;
    button->setVisible(false);

    const std::weak_ptr<BaseScene> self = std::static_pointer_cast<BaseScene>(shared_from_this());
    engine::performWithDelay(
        button.get(),
        [self] {
            const auto scene = self.lock();
            if (scene && scene->_aiEntryBtn && !scene->_aiEntryVisibilitySetByHost) {
                scene->_aiEntryBtn->setVisible(true);
            }
        },
        kAIEntryRevealDelay);
    button->addClickEventListener([self](engine::Node*) {
        sendAIEntryClick();
        if (const auto scene = self.lock()) {
            NodeList hidden = {scene->_aiEntryBtn};
            if (scene->_backPic) {
                hidden.push_back(scene->_backPic);
            }
            scene->onSnapshotAndSave(hidden);
        }
    });
}

void BaseScene::setAIEntryVisible(bool visible) {
    if (_aiEntryBtn) {
        _aiEntryBtn->setVisible(visible);
        _aiEntryVisibilitySetByHost = true;
    }
}

void BaseScene::onSnapshotAndSave(const NodeList& nodes) {
    if (_isScreenshot) {
        return;
    }
    _isScreenshot = true;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const std::string writablePath = files->getWritablePath();
    files->createDirectory(writablePath + kSnapshotFolder);
    const std::string fullPath = writablePath + kSnapshotFile;

    setNodeVisible(&nodes, false);
    const std::shared_ptr<engine::RenderTexture> target = drawIntoTarget(*this);
    setNodeVisible(&nodes, true);
    const bool saved =
        target && target->saveToFile(kSnapshotFile, true,
                                     [](engine::RenderTexture*, const std::string& path) {
                                         cclog("snapshotAndSaveOK: %s", path);
                                     });
    if (!saved) {
        cclog("snapshotAndSaveFailure: %s", fullPath);
        _isScreenshot = false;
        return;
    }
    cclog("snapshotAndSaveSuccess: %s", fullPath);
    const std::weak_ptr<BaseScene> self = std::static_pointer_cast<BaseScene>(shared_from_this());
    engine::performWithDelay(
        this,
        [self, fullPath] {
            if (const auto scene = self.lock()) {
                scene->_isScreenshot = false;
                scene->onEnterAI(fullPath);
                ccSensorLog(Value("cocos_ai_entry_enter"));
            }
        },
        kHandOffDelay);
}

void BaseScene::onEnterAI(const std::string& imagePath) {
    executeCommand("click_ai_entry", writeJson(Value{{"imagePath", imagePath}}));
    if (const auto manager = _app.lock()) {
        manager->cocosPause();
    }
}

void BaseScene::setNodeVisible(const NodeList* nodes, bool visible) {
    if (nodes == nullptr) {
        return;
    }
    for (const std::shared_ptr<engine::Node>& node : *nodes) {
        if (node) {
            node->setVisible(visible);
        }
    }
}

}  // namespace playdock
