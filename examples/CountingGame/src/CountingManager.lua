-- CountingGame's manager: a landscape screen, the round scene, and the way out. The round
-- reports its question records through the manager (sendReport); the host's answer plays
-- the coin reward on the scene.
local CountingManager = class("CountingManager", GameManager)

-- The design size of the round.
local DESIGN_WIDTH, DESIGN_HEIGHT = 1334, 750

-- Sets up the screen and shows the round.
function CountingManager:onCreate()
    self:setCleanPath("CountingGame")
    local width, height = self:getFrameSize()
    self:setScreen(width, height, DESIGN_WIDTH, DESIGN_HEIGHT, engine.ResolutionPolicy.FIXED_HEIGHT)
    self:createAndShowScene("RoundScene")
end

-- Leaves the game: the host hears how it ended.
function CountingManager:leaveGame(completed)
    self:setExitType(completed and 2 or 1)
    self:exitGame()
end

return CountingManager
