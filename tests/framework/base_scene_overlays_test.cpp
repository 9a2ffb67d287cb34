// The scene base's overlays: where the creation puts them, what happens when their
// pictures are missing or broken, the back picture's conditions, the AI entry's reveal and
// the host's say over it, and the snapshot hand-off (the saved pixels, the guard against a
// second click, a refused save).
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

#include "LaunchFixture.h"
#include "TempDir.h"
#include "bridge/NativeInterFace.h"
#include "engine/Image.h"
#include "engine/LayerColor.h"
#include "engine/Platform.h"
#include "engine/Sprite.h"

namespace playdock {
namespace {

using engine::TargetPlatform;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

namespace fs = std::filesystem;

// The colour that fills every test scene.
constexpr engine::Color4B kBackground(10, 200, 30, 255);

// The list is shared by the scenes of a test and outlives them, so the fixture clears it before
// each test.
std::vector<std::string>& steps() {
    static std::vector<std::string> entries;
    return entries;
}

// A scene that fills itself with the background colour and records the creation steps.
class OverlayScene : public BaseScene {
public:
    using BaseScene::BaseScene;

    // This hook only records its call, while the three overlay hooks below also run the base's
    // version, so that the real overlays are created.
    void setCsbPathName() override { steps().push_back("setCsbPathName"); }
    void addPicBack() override {
        steps().push_back("addPicBack");
        BaseScene::addPicBack();
    }
    void addCocosMark() override {
        steps().push_back("addCocosMark");
        BaseScene::addCocosMark();
    }
    void checkShowAIEntry() override {
        steps().push_back("checkShowAIEntry");
        BaseScene::checkShowAIEntry();
    }
    void initUI() override {
        // The entry's text depends on whether the key layer already exists, which lets a single
        // comparison of the steps check that order as well.
        steps().push_back(getKeyBackLayer() ? "initUI after the key layer" : "initUI");
        background = engine::LayerColor::create(kBackground);
        addChild(background);
    }

    // The base's own children at a drawing order.
    std::vector<std::shared_ptr<engine::Node>> childrenAt(int zOrder) const {
        // The result keeps the order of the scene's children, so pictures that share a drawing
        // order can be compared by index.
        std::vector<std::shared_ptr<engine::Node>> found;
        for (const auto& child : getChildren()) {
            if (child->getLocalZOrder() == zOrder) {
                found.push_back(child);
            }
        }
        return found;
    }

    std::shared_ptr<engine::Node> background;
};

// A manager that shows no scene of its own.
class QuietManager : public GameManager {
public:
    using GameManager::GameManager;

    void onCreate() override { _cleanPath = "Overlay"; }
};

class OverlayTest : public LaunchFixture {
protected:
    OverlayTest() {
        steps().clear();
        // The pictures come from the project's resource folder, while snapshots go to a folder of
        // the test's own. That folder is a member, so it exists before this body runs.
        engine::FileUtils::getInstance()->setSearchPaths({PLAYDOCK_RESOURCE_DIR});
        engine::FileUtils::getInstance()->setWritablePath(writable.folder());
    }

    // A scene of the configuration, shown by the manager, with the telemetry so far forgotten.
    std::shared_ptr<OverlayScene> showScene(const Value& config) {
        // Manager and scene get the same record. The host's records are left as they are here;
        // tests that read the telemetry call host.clear() themselves.
        const auto record = std::make_shared<Value>(config);
        manager = GameManager::create<QuietManager>(record);
        auto scene = BaseScene::create<OverlayScene>(manager, record);
        manager->showScene(scene);
        return scene;
    }

    // The labels of the overlays' telemetry messages, in order.
    std::vector<std::string> overlayMessages() const {
        // Only these four failure messages are picked out, so an empty result means that no
        // overlay reported a missing or broken picture.
        return storyOf({"log cocos_mark_path_nil", "log cocos_mark_file_error",
                        "log cocos_ai_entry_path_nil", "log cocos_ai_entry_file_error"});
    }

    static void frames(float seconds, float frameTime = 1.0f / 30) {
        // Rounding matters because 1 / 30 has no exact float value: a quotient just below 117 for
        // 3.9 s would be cut to 116, and the tests close to a time limit would drift by a frame.
        const int count = static_cast<int>(std::lround(seconds / frameTime));
        for (int frame = 0; frame < count; ++frame) {
            engine::Director::getInstance()->mainLoop(frameTime);
        }
    }

    // A tap (touch down and up) at a scene point, through the view (y down from the top).
    static void tap(const engine::Vec2& scenePoint) {
        engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
        // The view counts y from the top and the scene from the bottom, so with a height of 1334 a
        // scene y of 455 becomes 879.
        const float y = view->getFrameSize().height - scenePoint.y;
        // Both touches use the same id and point and no frame runs between them, so whatever the
        // click does directly is finished when this returns.
        view->handleTouchBegin(1, scenePoint.x, y);
        view->handleTouchEnd(1, scenePoint.x, y);
    }

    // The centre of a node's box in scene space.
    static engine::Vec2 centreOf(const engine::Node& node) {
        // A bounding box is given in the parent's space. That equals scene space for the overlays,
        // which are direct children of the scene, and using the box makes the result independent
        // of the anchor.
        const engine::Rect box = node.getBoundingBox();
        return engine::Vec2(box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2);
    }

    // The path is joined without a separator, so it relies on the folder's text ending in one.
    std::string snapshotPath() const { return writable.folder() + "CocosSnapshot/screenshot.png"; }

    // The AI entry's click records sent so far.
    std::size_t clickRecords() const {
        std::size_t count = 0;
        for (const Value& record : host.payloadsOf("sensor_log")) {
            // Other telemetry arrives under the same name, so records are told apart by their
            // event; one without an event name falls back to an empty text and is not counted.
            count +=
                record["extras"].value("event_name", "") == "AIvideoPage_permanententrance_click"
                    ? 1
                    : 0;
        }
        return count;
    }

    testsupport::TempDir writable;
    std::shared_ptr<QuietManager> manager;
};

// A non-zero number in "pixes" asks for the back picture, which also needs Android; tests that
// look at that picture therefore set the platform before they show the scene.
const Value kEveryOverlay = {{"pixes", 1}, {"ai_entry_visible", true}};

TEST_F(OverlayTest, CreationAddsTheOverlaysInOrderAboveTheGamesChildren) {
    host.setPlatform(TargetPlatform::Android);
    // Cleared before the scene is made, so that the messages read below come from this creation
    // alone.
    host.clear();
    const auto scene = showScene(kEveryOverlay);

    // The overlays are added before initUI, that is, before the game has added anything of its
    // own.
    EXPECT_THAT(steps(), ElementsAre("setCsbPathName", "addPicBack", "addCocosMark",
                                     "checkShowAIEntry", "initUI after the key layer"));
    EXPECT_THAT(overlayMessages(), IsEmpty());
    const auto backPicture = scene->childrenAt(BACK_PIC);
    const auto marks = scene->childrenAt(MARK_PIC);
    const auto entries = scene->childrenAt(AI_ENTRY);
    ASSERT_EQ(backPicture.size(), 1u);
    ASSERT_EQ(marks.size(), 4u);
    ASSERT_EQ(entries.size(), 1u);
    // The background was added after the overlays but comes before them here: the overlays' higher
    // drawing orders, not the order of adding, keep them above the game's children. Overlays with
    // a changed drawing order could end up covered.
    std::vector<std::shared_ptr<engine::Node>> drawingOrder = {
        scene->getActionNode(), scene->getKeyBackLayer(), scene->background, backPicture[0]};
    drawingOrder.insert(drawingOrder.end(), marks.begin(), marks.end());
    drawingOrder.push_back(entries[0]);
    EXPECT_EQ(scene->getChildren(), drawingOrder);

    const float width = 750;
    const float height = 1334;
    EXPECT_EQ(backPicture[0], scene->getBackPicture());
    EXPECT_EQ(backPicture[0]->getPosition(), engine::Vec2(48, height - 90));
    EXPECT_EQ(backPicture[0]->getAnchorPoint(), engine::Vec2(0.5f, 0.5f));
    // Each mark's anchor is the same corner as its position, so the picture lies wholly inside the
    // 750 by 1334 stage, whatever its size.
    const std::pair<engine::Vec2, engine::Vec2> corners[] = {
        {{0, 1}, {0, height}}, {{0, 0}, {0, 0}}, {{1, 1}, {width, height}}, {{1, 0}, {width, 0}}};
    for (std::size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(marks[index]->getAnchorPoint(), corners[index].first) << index;
        EXPECT_EQ(marks[index]->getPosition(), corners[index].second) << index;
    }
    EXPECT_EQ(entries[0], scene->getAIEntryButton());
    EXPECT_EQ(entries[0]->getAnchorPoint(), engine::Vec2(1, 0));
    // With its anchor at the lower right, the button's right edge is at 750 - 35 = 715 and its
    // lower edge at 455.
    EXPECT_EQ(entries[0]->getPosition(), engine::Vec2(width - 35, 455));
    // The button exists from the start but stays hidden until its delayed reveal or a command from
    // the host.
    EXPECT_FALSE(entries[0]->isVisible());
}

TEST_F(OverlayTest, MissingOrBrokenPicturesLeaveTheirOverlayOutWithTheirMessage) {
    enum class Damage { Missing, Broken };
    struct Case {
        const char* file;
        // Missing means that no file is found; Broken means that a file is found but cannot be
        // read as a picture. The two lead to different messages.
        Damage damage;
        std::vector<std::string> messages;
        bool backPicture;
        std::size_t marks;
        bool entry;
    };
    // A failed picture removes just its own overlay and the other two still appear. The back
    // picture is left out silently, whereas the marks and the entry report which of the two
    // failures occurred.
    const Case cases[] = {
        {"back.png", Damage::Missing, {}, false, 4, true},
        {"back.png", Damage::Broken, {}, false, 4, true},
        {"mark/mark.png", Damage::Missing, {"log cocos_mark_path_nil"}, true, 0, true},
        {"mark/mark.png", Damage::Broken, {"log cocos_mark_file_error"}, true, 0, true},
        {"ai_btn.png", Damage::Missing, {"log cocos_ai_entry_path_nil"}, true, 4, false},
        {"ai_btn.png", Damage::Broken, {"log cocos_ai_entry_file_error"}, true, 4, false},
    };
    host.setPlatform(TargetPlatform::Android);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.damage == Damage::Missing ? " missing" : " broken"));
        const testsupport::TempDir resources;
        // A full set is copied and then a single file is damaged, so that whatever is absent
        // afterwards can be put down to that file.
        for (const char* file : {"back.png", "mark/mark.png", "ai_btn.png"}) {
            fs::create_directories((resources.path() / file).parent_path());
            fs::copy_file(fs::path(PLAYDOCK_RESOURCE_DIR) / file, resources.path() / file);
        }
        // The copy is removed in both cases; for Broken, a text file then takes its place under
        // the same name.
        fs::remove(resources.path() / c.file);
        if (c.damage == Damage::Broken) {
            resources.write(c.file, "not a picture");
        }
        // The damaged folder is the only search path, because with the project's folder also
        // listed the intact picture would still be found there.
        engine::FileUtils::getInstance()->setSearchPaths({resources.folder()});
        host.clear();

        const auto scene = showScene(kEveryOverlay);

        EXPECT_EQ(overlayMessages(), c.messages);
        EXPECT_EQ(scene->getBackPicture() != nullptr, c.backPicture);
        EXPECT_EQ(scene->childrenAt(BACK_PIC).size(), c.backPicture ? 1u : 0u);
        EXPECT_EQ(scene->childrenAt(MARK_PIC).size(), c.marks);
        EXPECT_EQ(scene->getAIEntryButton() != nullptr, c.entry);
        EXPECT_EQ(scene->childrenAt(AI_ENTRY).size(), c.entry ? 1u : 0u);
    }
}

TEST_F(OverlayTest, BackPictureOnlyOnAndroidWithANonZeroNumberPixes) {
    struct Case {
        TargetPlatform platform;
        // No value means that the key is left out of the configuration altogether, which is a
        // different case from a zero.
        std::optional<Value> pixes;
        bool shown;
    };
    // The value must be a number and must differ from zero: -2.5 counts, but the text "1" and the
    // boolean true do not. The last four rows use a value that works on Android, so that the
    // platform alone decides.
    const Case cases[] = {
        {TargetPlatform::Android, Value(1), true},
        {TargetPlatform::Android, Value(-2.5), true},
        {TargetPlatform::Android, Value(0), false},
        {TargetPlatform::Android, Value(0.0), false},
        {TargetPlatform::Android, std::nullopt, false},
        {TargetPlatform::Android, Value("1"), false},
        {TargetPlatform::Android, Value(true), false},
        {TargetPlatform::Desktop, Value(1), false},
        {TargetPlatform::IPhone, Value(1), false},
        {TargetPlatform::IPad, Value(1), false},
        {TargetPlatform::Other, Value(1), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.platform));
        SCOPED_TRACE(c.pixes ? c.pixes->dump() : "absent");
        host.setPlatform(c.platform);
        Value config = Value::object();
        if (c.pixes) {
            config["pixes"] = *c.pixes;
        }
        const auto scene = showScene(config);
        EXPECT_EQ(scene->getBackPicture() != nullptr, c.shown);
        EXPECT_EQ(scene->childrenAt(BACK_PIC).size(), c.shown ? 1u : 0u);
    }
}

TEST_F(OverlayTest, AIEntryOnlyWhenTheConfigurationSetsIt) {
    struct Case {
        std::optional<Value> visible;
        bool entry;
    };
    // Absent, false and null leave the entry out. Other values add it, even 0 and the text
    // "false", so a host that wants no entry must send a real false or omit the key.
    const Case cases[] = {
        {std::nullopt, false}, {Value(false), false}, {Value(nullptr), false},
        {Value(true), true},   {Value(0), true},      {Value("false"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.visible ? c.visible->dump() : "absent");
        Value config = Value::object();
        if (c.visible) {
            config["ai_entry_visible"] = *c.visible;
        }
        host.clear();
        const auto scene = showScene(config);
        // Six seconds run past the five-second reveal, so an entry that was created or reported
        // late would be noticed too.
        frames(6);
        EXPECT_EQ(scene->getAIEntryButton() != nullptr, c.entry);
        EXPECT_EQ(scene->childrenAt(AI_ENTRY).size(), c.entry ? 1u : 0u);
        if (!c.entry) {
            EXPECT_THAT(
                storyOf({"log cocos_ai_entry_path_nil", "log cocos_ai_entry_file_error",
                         "log cocos_ai_entry_enter", "AIvideoPage_permanententrance_click"}),
                IsEmpty());
        }
    }
}

TEST_F(OverlayTest, DelayedRevealShowsTheEntryUnlessTheHostHasDecided) {
    struct Case {
        std::optional<const char*> when;  // the "scene_transition" at 1 s, if any
        bool visibleAt4_9;
        bool visibleAfter5;
    };
    // "enter_complete" shows the entry before the delay is over. "start" keeps it hidden and also
    // cancels the delayed reveal, since the entry is still hidden after 5 s.
    const Case cases[] = {
        {std::nullopt, false, true},
        {"enter_complete", true, true},
        {"start", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when.value_or("no transition"));
        const auto scene = showScene(kEveryOverlay);
        frames(1);
        if (c.when) {
            const Value record = {{"when", *c.when}};
            handleCommand("scene_transition", &record);
        }
        // The first second plus 3.9 s makes 4.9 s, and the next step leads to 5.1 s, so the two
        // checks lie on either side of the reveal at 5 s.
        frames(3.9f);
        EXPECT_EQ(scene->getAIEntryButton()->isVisible(), c.visibleAt4_9);
        frames(0.2f);
        EXPECT_EQ(scene->getAIEntryButton()->isVisible(), c.visibleAfter5);
    }
}

TEST_F(OverlayTest, SnapshotLeavesOutTheEntryAndBackPictureThenHandsThePictureOver) {
    host.setPlatform(TargetPlatform::Android);
    const auto scene = showScene(kEveryOverlay);
    // Past the reveal at 5 s, because the tap needs a visible entry.
    frames(5.1f);
    const auto entry = scene->getAIEntryButton();
    const auto backPicture = scene->getBackPicture();
    ASSERT_TRUE(entry->isVisible());
    // The points are taken before the tap and used twice: to hit the button, and later to look up
    // the same places in the saved picture.
    const engine::Vec2 entryCentre = centreOf(*entry);
    const engine::Vec2 backCentre = centreOf(*backPicture);
    host.clear();

    tap(entryCentre);

    EXPECT_EQ(clickRecords(), 1u);
    // No frame has run since the tap, yet the picture is saved and both nodes are visible again,
    // so hiding, saving and showing again happen within the click itself.
    EXPECT_TRUE(entry->isVisible());
    EXPECT_TRUE(backPicture->isVisible());
    // The guard stays up after the save, because the hand-off to the host is still to come.
    EXPECT_TRUE(scene->isScreenshotUnderWay());
    EXPECT_THAT(host.printed(), Contains("snapshotAndSaveSuccess: " + snapshotPath()));
    engine::Image saved;
    ASSERT_TRUE(saved.initWithImageFile(snapshotPath()));
    ASSERT_EQ(saved.getWidth(), 750);
    ASSERT_EQ(saved.getHeight(), 1334);
    auto pixelAt = [&saved](const engine::Vec2& point) {
        // Image rows count from the top, so scene y 8 is row 1334 - 1 - 8 = 1325. Without the
        // flip, the entry and the back picture would be looked up at the wrong height.
        return saved.getPixel(static_cast<int>(point.x),
                              saved.getHeight() - 1 - static_cast<int>(point.y));
    };
    // Plain background where the entry and the back picture stand on screen proves that they were
    // left out of the picture.
    EXPECT_EQ(pixelAt(entryCentre), kBackground);
    EXPECT_EQ(pixelAt(backCentre), kBackground);
    EXPECT_EQ(pixelAt(engine::Vec2(375, 667)), kBackground);
    for (const engine::Vec2& corner : {engine::Vec2(8, 8), engine::Vec2(741, 8),
                                       engine::Vec2(8, 1325), engine::Vec2(741, 1325)}) {
        // The corner marks do belong in the snapshot, so a few pixels inside each corner the
        // colour must differ from the background.
        EXPECT_NE(pixelAt(corner), kBackground) << corner.x << ", " << corner.y;
    }

    // The hand-off comes in stages: by 0.2 s the success is confirmed, but the host has not been
    // told and the game still runs. The message and the pause follow by 0.3 s.
    frames(0.2f);
    EXPECT_THAT(host.printed(), Contains("snapshotAndSaveOK: " + snapshotPath()));
    EXPECT_THAT(host.payloadsOf("click_ai_entry"), IsEmpty());
    EXPECT_FALSE(engine::Director::getInstance()->isPaused());
    frames(0.1f);
    EXPECT_THAT(host.payloadsOf("click_ai_entry"),
                ElementsAre(Value{{"imagePath", snapshotPath()}}));
    // The host gets the picture's path first and the log entry after it.
    EXPECT_THAT(storyOf({"click_ai_entry", "log cocos_ai_entry_enter"}),
                ElementsAre("click_ai_entry", "log cocos_ai_entry_enter"));
    EXPECT_TRUE(engine::Director::getInstance()->isPaused());
    EXPECT_FALSE(scene->isScreenshotUnderWay());
}

TEST_F(OverlayTest, SecondClickDuringTheSnapshotOnlySendsItsTelemetry) {
    const auto scene = showScene(kEveryOverlay);
    frames(5.1f);
    const engine::Vec2 entryCentre = centreOf(*scene->getAIEntryButton());
    host.clear();

    tap(entryCentre);
    frames(0.1f);
    // At 0.1 s the first snapshot has not been handed over, so the guard is still up: this click
    // is logged, but starts no second save or hand-off.
    tap(entryCentre);
    frames(0.5f);

    EXPECT_EQ(clickRecords(), 2u);
    const std::vector<std::string> printed = host.printed();
    EXPECT_EQ(
        std::count(printed.begin(), printed.end(), "snapshotAndSaveSuccess: " + snapshotPath()), 1);
    EXPECT_EQ(host.payloadsOf("click_ai_entry").size(), 1u);

    // The first hand-off left the director paused. It has to be resumed, or the delay before the
    // next hand-off would not run.
    handleCommand("cocos_resume");
    tap(entryCentre);
    frames(0.3f);
    // The records were not cleared in between, so the totals include the earlier clicks: 2 + 1
    // clicks and 1 + 1 hand-offs.
    EXPECT_EQ(clickRecords(), 3u);
    EXPECT_EQ(host.payloadsOf("click_ai_entry").size(), 2u);
}

TEST_F(OverlayTest, RefusedSnapshotIsNotHandedOverAndTheEntryStaysUsable) {
    const auto scene = showScene(kEveryOverlay);
    frames(5.1f);
    const engine::Vec2 entryCentre = centreOf(*scene->getAIEntryButton());
    // A plain file now has the name of the snapshot folder, so the folder cannot be created and
    // the save is refused.
    const std::string blocker = writable.write("CocosSnapshot", "a file where the folder goes");
    host.clear();

    tap(entryCentre);
    frames(0.5f);

    EXPECT_THAT(host.printed(), Contains("snapshotAndSaveFailure: " + snapshotPath()));
    EXPECT_THAT(host.printed(), Not(Contains("snapshotAndSaveSuccess: " + snapshotPath())));
    EXPECT_THAT(host.payloadsOf("click_ai_entry"), IsEmpty());
    EXPECT_THAT(storyOf({"log cocos_ai_entry_enter"}), IsEmpty());
    // After a refusal the game must not be paused, since the host was told nothing and would have
    // no reason to resume it.
    EXPECT_FALSE(engine::Director::getInstance()->isPaused());
    EXPECT_FALSE(scene->isScreenshotUnderWay());
    EXPECT_TRUE(scene->getAIEntryButton()->isVisible());

    fs::remove(blocker);
    // With the obstacle gone, the same button works again, which shows that the refusal released
    // the guard. Exactly one hand-off is expected, as the refused click made none.
    tap(entryCentre);
    frames(0.3f);
    EXPECT_THAT(host.payloadsOf("click_ai_entry"),
                ElementsAre(Value{{"imagePath", snapshotPath()}}));
}

}  // namespace
}  // namespace playdock
