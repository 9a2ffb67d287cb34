-- The DemoIP twin's night scene: twinkling stars, the moon, a title and the way back.
local SceneButtons = require("DemoIP.src.SceneButtons")

local PlayScene = class("PlayScene", BaseScene)

local STAR_SIZE, MOON_SIZE = 6, 120
local STARS = {{0.08, 0.82}, {0.21, 0.64}, {0.34, 0.9}, {0.47, 0.72},
               {0.58, 0.86}, {0.69, 0.6}, {0.83, 0.78}, {0.93, 0.92}}

-- The night sky, the moon, the title and the button back.
function PlayScene:initUI()
    local width, height = engine.director.getVisibleSize()
    local a = engine.action
    self:addChild(engine.LayerColor.new(20, 24, 60, 255))
    for index, place in ipairs(STARS) do
        local pace = 0.6 + 0.15 * ((index - 1) % 4)
        local star = engine.LayerColor.new(255, 250, 210, 255, STAR_SIZE, STAR_SIZE)
        star:setPosition(width * place[1], height * place[2])
        star:runAction(a.forever(a.sequence(a.fadeTo(pace, 60), a.fadeTo(pace, 255))))
        self:addChild(star)
    end
    local moon = engine.LayerColor.new(245, 240, 200, 255, MOON_SIZE, MOON_SIZE)
    moon:setIgnoreAnchorPointForPosition(false)
    moon:setAnchorPoint(0.5, 0.5)
    moon:setRotation(45)
    moon:setPosition(width * 0.78, height * 0.62)
    self:addChild(moon)
    local title = engine.Label.new("Night", "DejaVu Sans", 96)
    if title then
        title:setAnchorPoint(0.5, 0.5)
        title:setPosition(width / 2, height * 0.45)
        self:addChild(title)
    end
    SceneButtons.add(self, "Back", width / 2, 160, "MainScene")
end

-- The back key returns to the main scene.
function PlayScene:onKeyBack()
    self:getApp():switchScene("MainScene")
end

return PlayScene
