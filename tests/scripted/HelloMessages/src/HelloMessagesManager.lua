-- HelloMessages written in Lua, the twin of the native example: the web view's role
-- action arrives as a typed message (a Lua table) and the game answers the native code
-- with a typed message of its own.
local HelloMessagesManager = class("HelloMessagesManager", GameManager)

local ROLE_ACTION = "nimbra.h5.send.tdx.H5To2dxRoleActionMessage"
local ROLE_STATE_TYPE = 2

-- The screen, the listener for the role actions, then the scene.
function HelloMessagesManager:onCreate()
    self:setCleanPath("HelloMessages")
    local width, height = self:getFrameSize()
    self:setScreen(width, height, 640, 360, engine.ResolutionPolicy.FIXED_HEIGHT)
    self:registerEvent(ROLE_ACTION, function(message)
        local role, action = message and message.role_id, message and message.action
        ccprint("role action: %s %s", tostring(role), tostring(action))
        ProtoManager.sendMessageToNative("Nimbra2dxToNativeRoleStateMessage",
            {role_id = role or "", animation = "action-" .. tostring(action), playing = true},
            ROLE_STATE_TYPE)
    end)
    self:createAndShowScene("HelloScene")
end

return HelloMessagesManager
