-- CountingGame's round: three questions "How many stars?". Each shows one to five stars
-- and three answer buttons from the scene description (res/RoundScene.json). A right
-- answer chimes, makes Pip jump and moves on; a wrong one shakes the button and Pip waves.
-- After the third question the records go to the host; its answer plays the coin reward.
-- Back leaves the game.
local Questions = require("CountingGame.src.Questions")

local RoundScene = class("RoundScene", BaseScene)
RoundScene.RESOURCE_DIR = "CountingGame"
RoundScene.RESOURCE_FILENAME = "CountingGame.res.RoundScene"

local CHIME = "CountingGame/res/sound/chime.wav"
local STAR = "CountingGame/res/badge.png"
local STAR_GAP = 130

-- Builds the round: Pip, the star row, the answer buttons, then the first question.
function RoundScene:initUI()
    self.records = {}
    self.current = 0
    self.pip = engine.SkeletonAnimation.new("CountingGame/res/character/pip.json",
                                            "CountingGame/res/character/pip.atlas")
    if self.pip then
        self.pip:setPosition(1120, 170)
        self.pip:setAnimation(0, "idle", true)
        self:addChild(self.pip, 5)
    end
    self.stars = engine.Node.new()
    self.stars:setPosition(667, 430)
    self:addChild(self.stars, 4)
    self.buttons = {}
    for index = 1, 3 do
        local button = self:getNode("Canvas", "answer" .. index)
        button:onClick(function() self:answer(index) end)
        self.buttons[index] = button
    end
    self:nextQuestion()
end

-- Shows the next question, or ends the round after the last one.
function RoundScene:nextQuestion()
    self.current = self.current + 1
    local question = Questions[self.current]
    if not question then
        self:finishRound()
        return
    end
    self.stars:removeAllChildren()
    local left = -(question.count - 1) * STAR_GAP / 2
    for index = 1, question.count do
        local star = engine.Sprite.new(STAR)
        star:setPosition(left + (index - 1) * STAR_GAP, 0)
        star:setScale(0)
        star:runAction(engine.action.sequence(engine.action.delay(0.1 * index),
                                              engine.action.scaleTo(0.2, 1)))
        self.stars:addChild(star)
    end
    for index = 1, 3 do
        self:getNode("Canvas", "answer" .. index, "caption"):setString(tostring(question.choices[index]))
        self.buttons[index]:setEnabled(true)
    end
    self.shownAt = self.elapsed or 0
    ccprint("question %d: how many stars? (%d)", self.current, question.count)
end

-- The child answered with the button at the index.
function RoundScene:answer(index)
    local question = Questions[self.current]
    local choice = question.choices[index]
    local right = choice == question.count
    ccprint("answer %d: %s", choice, right and "right" or "wrong")
    table.insert(self.records, {questionId = question.id, answer = tostring(choice), isRight = right})
    if right then
        SoundManager.play2d(CHIME)
        self:react("jump")
        for _, button in ipairs(self.buttons) do button:setEnabled(false) end
        self:runAction(engine.action.sequence(engine.action.delay(1),
                                              engine.action.call(function() self:nextQuestion() end)))
    else
        self:react("wave")
        local button = self.buttons[index]
        local x, y = button:getPosition()
        button:runAction(engine.action.sequence(engine.action.moveTo(0.05, x - 12, y),
                                                engine.action.moveTo(0.1, x + 12, y),
                                                engine.action.moveTo(0.05, x, y)))
    end
end

-- Pip plays a reaction once, then idles again.
function RoundScene:react(animation)
    if self.pip then
        self.pip:setAnimation(0, animation, false)
        self.pip:addAnimation(0, "idle", true)
    end
end

-- Hides the buttons and reports every answer to the host.
function RoundScene:finishRound()
    for _, button in ipairs(self.buttons) do button:setVisible(false) end
    self.stars:removeAllChildren()
    self:getNode("Canvas", "question"):setString("Well done!")
    ccprint("round over: %d answers", #self.records)
    self:getApp():sendReport(self.records)
end

-- Back leaves the game.
function RoundScene:onKeyBack()
    self:getApp():leaveGame(self.current > #Questions)
end

return RoundScene
