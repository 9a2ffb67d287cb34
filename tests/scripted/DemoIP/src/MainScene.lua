-- The DemoIP twin's main scene: the description DemoIP.res.MainScene, a swinging ball,
-- Pip, the start button and the clock.
local SceneButtons = require("DemoIP.src.SceneButtons")

local MainScene = class("MainScene", BaseScene)
MainScene.RESOURCE_DIR = "DemoIP"
MainScene.RESOURCE_FILENAME = "DemoIP.res.MainScene"

local BALL_SIZE, GROUND_HEIGHT, SWING_SECONDS = 90, 150, 1.5

-- The ball's endless swing across the grass, turning.
local function swing(distance)
    local a = engine.action
    local there = a.easeSineInOut(a.moveBy(SWING_SECONDS, distance, 0))
    local back = a.easeSineInOut(a.moveBy(SWING_SECONDS, -distance, 0))
    return a.forever(a.spawn(a.sequence(there, back), a.rotateBy(2 * SWING_SECONDS, 360)))
end

-- The ball, Pip, the start button and the clock.
function MainScene:initUI()
    local width = engine.director.getVisibleSize()
    local ball = engine.LayerColor.new(245, 160, 40, 255, BALL_SIZE, BALL_SIZE)
    ball:setIgnoreAnchorPointForPosition(false)
    ball:setAnchorPoint(0.5, 0.5)
    ball:setPosition(BALL_SIZE, GROUND_HEIGHT + BALL_SIZE / 2)
    ball:runAction(swing(width - 2 * BALL_SIZE))
    self:addChild(ball)
    local pip = engine.SkeletonAnimation.new("DemoIP/res/character/pip.json",
                                             "DemoIP/res/character/pip.atlas")
    if pip then
        pip:setPosition(width * 0.86, GROUND_HEIGHT - 24)
        pip:setScale(1.4)
        pip:setAnimation(0, "idle", true)
        pip:setAnimation(1, "wave", true)
        pip:update(0)
        self:addChild(pip)
    end
    local start = self:getNode("Canvas", "start")
    if start then
        SceneButtons.bind(self, start, "PlayScene")
    end
    local clock = self:getNode("Canvas", "panel", "clock")
    if clock then
        local seconds = 0
        self:schedule(function(dt)
            seconds = seconds + dt
            clock:setString(string.format("%.1f s", seconds))
        end, 0.1, "clock")
    end
end

-- The back key ends the game.
function MainScene:onKeyBack()
    self:getApp():leaveGame()
end

return MainScene
