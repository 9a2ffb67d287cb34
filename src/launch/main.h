// The entry script: start-up of the framework and the global entry functions through which
// the host launches and tears down game modules.
//
// The engine runs the entry script once, through runEntryScript(): it registers the
// framework's modules and loads the module "main", whose loader performs the start-up
// (settings, bridge, crash handler, then main() under the crash handler). On Android every
// load() empties the registry and loads "main" again, so the start-up repeats there.
#pragma once

#include "engine/Export.h"

#include <string_view>

namespace playdock {

inline constexpr const char* kEntryScriptModule = "main";
// The title of the view the entry script creates when the host gave none.
inline constexpr const char* kWindowTitle = "playdock";

// Adds the framework's modules to the framework's table of loaders (the core's, the
// bridge's and the typed channel's modules and the entry script "main"), installs the
// framework searcher and the game package searchers in the registry and makes load() the
// message center's launch entry. Safe to repeat; loads nothing.
PLAYDOCK_API void registerFrameworkModules();
// Loads the settings "config", the bridge "core.NativeInterFace" (with "core.GlobalConfig"
// and the message center) and the crash handler, each unless already loaded.
PLAYDOCK_API void loadCoreModules();
// Starts the framework core without a launch and without main(): registerFrameworkModules()
// and loadCoreModules(), as the entry script does before main(). For programs that drive
// the core directly (tests, benchmarks, fuzzers).
PLAYDOCK_API void startCore();
// Runs the entry script: registers the framework's modules and loads "main".
PLAYDOCK_API void runEntryScript();

// The entry script's main function, run under the crash handler: collector tuning, initGLView and,
// on the desktop build with BREAKPOINT_DEBUG on, desktopDebugLaunch().
PLAYDOCK_API void main();
// Prepares the director's view: creates one when there is none, 30 frames per second,
// multi-touch off, and logs the window size.
PLAYDOCK_API void initGLView();
// The desktop debug launch: reads "../<LUMBA_COCOS_MODULE_NAME>/config.json" through the
// file utilities and calls load() with it; nothing when the file gives no text.
PLAYDOCK_API void desktopDebugLaunch();

// Launches a game module: clean(), then startGame(). On Android the start-up runs again
// first and an error of the launch goes to the crash handler; elsewhere it is thrown.
PLAYDOCK_API void load(std::string_view configText);
// Cleans up the running scene's game manager, if any, then empties the registry's cache.
PLAYDOCK_API void clean();
// Does nothing.
PLAYDOCK_API void reload();
// Stamps the launch start, sends "monitor_cocos_lua_load_start" and hands the text to the
// module manager's load.
PLAYDOCK_API void startGame(std::string_view configText);

}  // namespace playdock
