// The entry script: start-up of the framework and the global entry functions through which
// the host launches and tears down game modules.
//
// The engine runs the entry script once, through runEntryScript(): it registers the
// framework's modules and loads the module "main", whose loader performs the start-up
// (settings, bridge, crash handler, then main() under the crash handler). On Android every
// load() empties the registry and loads "main" again, so the start-up repeats there.
#pragma once

#include <string_view>

namespace playdock {

inline constexpr const char* kEntryScriptModule = "main";
// The title of the view the entry script creates when the host gave none.
inline constexpr const char* kWindowTitle = "playdock";

// Puts the framework's loaders into the module registry (the core's modules, the entry
// script "main", the game package searchers) and makes load() the message center's launch
// entry. Safe to repeat; loads nothing.
void registerFrameworkModules();
// Runs the entry script: registers the framework's modules and loads "main".
void runEntryScript();

// Start-up step 7's function: collector tuning, initGLView and, on the desktop build with
// BREAKPOINT_DEBUG on, desktopDebugLaunch().
void main();
// Prepares the director's view: creates one when there is none, 30 frames per second,
// multi-touch off, and logs the window size.
void initGLView();
// The desktop debug launch: reads "../<LUMBA_COCOS_MODULE_NAME>/config.json" through the
// file utilities and calls load() with it; nothing when the file gives no text.
void desktopDebugLaunch();

// Launches a game module: clean(), then startGame(). On Android the start-up runs again
// first and an error of the launch goes to the crash handler; elsewhere it is thrown.
void load(std::string_view configText);
// Cleans up the running scene's game manager, if any, then empties the registry's cache.
void clean();
// Does nothing.
void reload();
// Stamps the launch start, sends "monitor_cocos_lua_load_start" and hands the text to the
// module manager's load.
void startGame(std::string_view configText);

}  // namespace playdock
