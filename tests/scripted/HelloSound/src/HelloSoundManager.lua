-- HelloSound written in Lua, the twin of the native example: the host plays the chime and
-- reports its end; the game counts it, plays it again, and after the second one ends.
local HelloSoundManager = class("HelloSoundManager", GameManager)

local CHIME = "HelloSound/res/sound/chime.wav"
local CHIMES = 2

-- The screen, the scene, then the first chime.
function HelloSoundManager:onCreate()
    self:setCleanPath("HelloSound")
    local width, height = self:getFrameSize()
    self:setScreen(width, height, 640, 360, engine.ResolutionPolicy.FIXED_HEIGHT)
    self:createAndShowScene("HelloScene")
    self.chimes = 0
    self:chime()
end

-- Plays the chime; its end leads to the next chime or to the game's end.
function HelloSoundManager:chime()
    SoundManager.playWithCallback(CHIME, function(id)
        self.chimes = self.chimes + 1
        ccprint("chime %s ended (%d of %d)", tostring(id.host), self.chimes, CHIMES)
        if self.chimes < CHIMES then
            self:chime()
        else
            self:exitGame()
        end
    end)
end

return HelloSoundManager
