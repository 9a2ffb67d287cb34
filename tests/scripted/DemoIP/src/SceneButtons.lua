-- The scene buttons of the DemoIP twin: a button that switches the game to a scene, taking
-- one click only, since the scene goes away.
local SceneButtons = {}

local BUTTON_WIDTH, BUTTON_HEIGHT = 220, 72
local BUTTON_FONT = "DemoIP/res/fonts/DejaVuSans.ttf"

-- Makes the button switch the scene's game to the named scene.
function SceneButtons.bind(scene, button, sceneName)
    button:onClick(function(sender)
        sender:setEnabled(false)
        scene:getApp():switchScene(sceneName)
    end)
end

-- Adds a titled button centred at the position.
function SceneButtons.add(scene, title, x, y, sceneName)
    local button = engine.Button.new()
    button:setContentSize(BUTTON_WIDTH, BUTTON_HEIGHT)
    button:setCascadeOpacityEnabled(true)
    button:setPosition(x, y)
    button:setTitleFontName(BUTTON_FONT)
    button:setTitleFontSize(36)
    button:setTitleText(title)
    button:addChild(engine.LayerColor.new(230, 90, 60, 255, BUTTON_WIDTH, BUTTON_HEIGHT), -1)
    SceneButtons.bind(scene, button, sceneName)
    scene:addChild(button)
    return button
end

return SceneButtons
