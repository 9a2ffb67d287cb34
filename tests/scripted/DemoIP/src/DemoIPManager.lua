-- DemoIP written in Lua: the twin of the native example, scene for scene and call for
-- call, so that both produce the same host transcripts (the runner's golden files).
local DemoIPManager = class("DemoIPManager", GameManager)

local DESIGN_WIDTH, DESIGN_HEIGHT = 1334, 750
local REPORT_DELAY = 0.5
local FADE_OUT_SECONDS = 0.4

-- A landscape screen of the design size, then the main scene; its questions are reported
-- half a second later.
function DemoIPManager:onCreate()
    self:setCleanPath("DemoIP")
    local width, height = self:getFrameSize()
    self:setScreen(width, height, DESIGN_WIDTH, DESIGN_HEIGHT, engine.ResolutionPolicy.FIXED_HEIGHT)
    local scene = self:createAndShowScene("MainScene")
    scene:runAction(engine.action.sequence(engine.action.delay(REPORT_DELAY),
        engine.action.call(function() self:reportQuestions() end)))
end

-- Reports the demo's question records.
function DemoIPManager:reportQuestions()
    self:sendReport({
        {questionId = "demo-1", answer = "B", isRight = true, costTime = 3.2},
        {questionId = "demo-2", answer = "A", isRight = false, costTime = 5.0},
    })
end

-- The player left through the back key.
function DemoIPManager:leaveGame()
    self:setExitType(1)
    self:exitGame()
end

-- Fades the current scene out, then shows the named scene, which scales and fades in.
function DemoIPManager:switchScene(sceneName)
    local leaving = self:getCurScene()
    local function show() self:createAndShowScene(sceneName):onScaleAndFadeIn() end
    if leaving then
        leaving:onFadeOut(FADE_OUT_SECONDS, show)
    else
        show()
    end
end

return DemoIPManager
