-- The HelloSound twin's scene: one line of text in the middle.
local HelloScene = class("HelloScene", BaseScene)

function HelloScene:initUI()
    local width, height = engine.director.getVisibleSize()
    local label = engine.Label.new("Listen", "", 28)
    label:setPosition(width / 2, height / 2)
    self:addChild(label)
end

return HelloScene
