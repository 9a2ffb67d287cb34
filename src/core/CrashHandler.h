// The crash handler `handleCrash` and protected calls. A failure that ends a call is
// routed here: the handler prints "lua_trackback" and the message, reports the exception
// to the host (not on Android) and sends the telemetry event
// "AIvideoPage_CocosTraceback_Message". The stack text is the throw site's, for the
// framework's Error and for any other exception thrown while the wrapped throw entry was in
// place; only an exception without a recorded throw site gets the catch site's (said so in
// the text). A message longer than 4 KiB is printed and reported shortened.
#pragma once

#include "engine/Export.h"

#include <exception>
#include <functional>
#include <string_view>

namespace playdock {

// The crash handler for an error message, with the stack text of the current call.
PLAYDOCK_API void handleCrash(std::string_view message);
// The crash handler for an error message and the stack text of where it happened.
PLAYDOCK_API void handleCrash(std::string_view message, std::string_view stack);
// The crash handler for an exception caught earlier.
PLAYDOCK_API void handleCrash(const std::exception_ptr& error);

// Runs the function; an exception it lets out goes to the crash handler. True when the
// function returned normally.
PLAYDOCK_API bool protectedCall(const std::function<void()>& function);

}  // namespace playdock
