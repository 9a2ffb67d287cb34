// The usage texts of the runner's commands, shared by the launcher (--help prints them all)
// and the runner module (a command's usage error prints its own). Plain character data:
// the launcher links nothing but the C library.
#include "Usage.h"

namespace playdock_runner {

const char* const kRunUsageText =
    R"(usage: playdock run [--module NAME | --config FILE] [--seconds S] [--screenshot FILE.png]
                    [--screenshot-at T:FILE.png]... [--host android|ios|desktop]
                    [--host-script FILE] [--transcript FILE] [--expect FILE]
                    [--window [--zoom F] [--gles]] [--tap T:X,Y]... [--command T:KEY[:PARAM]]...
                    [--watch] [--quiet] [--log-level LEVEL] [--keep-going]

Launches a game package on the desktop build, as a host would, and runs its frames.
  (no option)          the desktop debug launch: <module>/config.json of the workspace,
                       module DemoIP, with the workspace's src/ and res/ as search paths
  --module NAME        the same for another game package folder of the workspace
  --config FILE        a launch configuration file
  --seconds S          run S simulated seconds at 30 frames per second, as fast as
                       possible; without it, run in real time until interrupted or
                       until the game exits
  --screenshot FILE    save the last frame as a PNG file
  --screenshot-at T:FILE
                       save the frame at simulated time T as a PNG file; may be given
                       more than once
  --tap T:X,Y          a touch, down and up, at simulated time T seconds at the view's
                       point X,Y (pixels from its top left); may be given more than once
  --command T:KEY[:PARAM]
                       send the host command KEY (with the parameter text PARAM, or
                       none) T seconds after the launch; may be given more than once
  --host KIND          play the host of that platform: its route (Java static calls,
                       Objective-C class calls, or the desktop console) and its answers
                       (sounds played and completed, memory figures, report answers,
                       network and image answers, query values); without --host and
                       --host-script the desktop console runs and nothing answers
  --host-script FILE   the host's script, JSON lines: timed actions ({"at": 1.0,
                       "command": "cocos_pause"}, "tap", "touch", "key", "lifecycle",
                       "message_center") and answer rules ({"on": "memory_info",
                       "figures": {...}}, "returns", "reply", "when", "ignore");
                       {"omit": [KEYS]} leaves commands out of the transcript and the
                       printed calls; implies --host desktop when --host is not given.
                       --tap and --command are shorthands of its timed lines
  --transcript FILE    write every host call as one JSON line (simulated time, route,
                       class, method, signature or selector, arguments, answer)
  --expect FILE        compare the host calls with a stored transcript; the first
                       difference is shown and the exit status is 9
  --window             show the frames in a window of the frame size, in real time at
                       the frame rate: the mouse gives touches, Esc and Backspace the
                       back key, sound plays; closing the window ends the run. With
                       --seconds, it ends after that many seconds; --screenshot then
                       saves what the window shows
  --zoom F             the window's size as a multiple of the frame size (default 1);
                       in the window F5 relaunches the game and F12 saves what it shows
                       as playdock-N.png in the working folder
  --gles               draw the window through OpenGL ES 2.0, as on a device (the view
                       takes the window's size)
  --watch              relaunch the game (the launch's clean step, then the load)
                       whenever a file of its package or of the common package changes;
                       a changed plugin (.so) restarts the runner. A relaunch that fails
                       says why and waits for the next change, the window keeping the
                       last good frame. Runs in real time (not with --seconds) until
                       Ctrl-C
  --quiet, -q          print no host calls on stdout and no frame summary
  --log-level LEVEL    the least severe of the game's log records shown on stderr, each
                       distinct text once: FATAL, ERROR, WARN (the default), INFO, DEBUG
                       or TRACE
  --keep-going         exit with 0 even when the game raised an error during the run

A --seconds run ends with its frame summary on stderr (frames, mean and worst frame
time, the slowest frame's number). Keys of the launch configuration that the framework
does not read, and fields of the wrong type, get one warning each with the key meant.

The workspace holds the common package (src/, res/) and the game packages; relative
folders in a launch configuration are taken from it. It is $PLAYDOCK_WORKSPACE, else
the build tree's examples folder next to the runner (<build>/examples), else the
installed <prefix>/share/playdock.

Exit status: 0 done, 1 no workspace, 2 usage, 3 configuration missing, 4 configuration
malformed, 5 game module missing, 6 game module failed while it was created, 7 screenshot
or transcript not saved, 8 the engine did not start or the launch failed otherwise, 9
the host calls differ from the expected transcript, 10 host script unreadable or
malformed, 11 no window (no display, or no SDL2), 12 the game raised an error during
the run (the crash handler ran; --keep-going gives 0).
)";

// The first line is indented by seven spaces, the width of "usage: ", so that in the full help its
// commands line up under `playdock run`. The text covers two command families, scene and skeleton,
// each with its own synopsis, description and exit statuses. Those statuses keep the numbers of
// the run text: 2 is usage, 3 a missing file, 7 a picture not saved and 8 input that cannot be
// used, so a new status should not reuse a number that already has another meaning there.
const char* const kSceneUsageText =
    R"(       playdock scene tree FILE.json [--visible WxH]
       playdock scene render FILE.json [--visible WxH] --out SHOT.png

Builds one scene description (its folder is the resource folder) as a scene would and
prints the engine tree as JSON on stdout (tree) or draws it into a PNG of the visible
size (render). --visible sets the visible size (default: the design resolution of the
canvas the loader uses).
Exit status: 0 done, 2 usage, 3 file missing, 7 picture not saved, 8 the description
fails its checks (the reason on stderr).

       playdock skeleton info FILE ATLAS [--skin S] [--animation A[,B...]] [--time T]
       playdock skeleton render FILE ATLAS [--skin S] [--animation A[,B...]] [--time T]
                [--size WxH] [--at X,Y] [--scale F] --out SHOT.png

Loads skeleton data (FILE.json or FILE.skel; the atlas's page images beside ATLAS) and
poses it: the skin S, then the animations A, B, ... played on track 0 one after another
up to T seconds, stepped at a fixed 60 Hz from 0 with physics simulated every step, so
the same T always gives the same pose (without --time: the setup pose). info prints the
bones' world transforms, the slots, the events the animations fired (with their key
times), the animations with their durations and the skins as JSON; render draws the pose
into a PNG of the size (default 800x600) with the skeleton's origin at X,Y (pixels from
the bottom left; default the centre), scaled by F (default 1).
Exit status: 0 done, 2 usage, 3 file missing, 7 picture not saved, 8 the data does not
load or names no such skin or animation (the reason on stderr).
)";

// The text holds decode, encode and new, and closes with the note on `playdock COMMAND --help` and
// --version, which concerns every command; it therefore suits the last place in the full help, and
// a further text printed after it would leave that note in the middle. The seven leading spaces
// again match the width of "usage: ". The statuses of new stand apart from those of decode and
// encode because 2 also covers an existing NAME and 7 means the package was not written.
const char* const kMessageUsageText =
    R"(       playdock decode [--source native|h5|creator | --target native|h5|creator|server]
                       [--inner NAME] TEXT
       playdock encode [--source native|h5|creator] [--parameter] TYPE JSON

decode prints a typed message as JSON: the envelope's fields, its type's names from the
channel's tables and the inner message. TEXT is a Base64 envelope (a native source's
unless --source or --target says otherwise) or a whole "receive_message" or
"send_message" parameter or command text, whose "type" names the party. Targets have no
type table: --inner names the inner message within the target's package. encode prints
the Base64 envelope a host sends in "receive_message" for an inner message of the full
type name TYPE with the value JSON (--parameter: the whole parameter {"type", "payload"}).
Exit status: 0 done, 1 no workspace, 2 usage, 8 the text or the value does not fit (the
field and byte offset on stderr).

       playdock new NAME [--native | --script] [--dir FOLDER]

Writes a runnable game package FOLDER/NAME (default: in the working folder): a game
manager and a scene in src/, the scene's description res/MainScene.json and a
config.json that names the package and the common package by absolute path. Native (the
default): the manager and scene in C++ and a CMakeLists.txt that builds the plugin with
playdock_add_game_package() beside it; --script: the manager and scene as Lua scripts,
which run as they are.
Exit status: 0 written, 1 no common package, 2 bad name or NAME exists, 7 not written.

playdock COMMAND --help shows one command's options; playdock --version the versions
of the runner and of libplaydock.so with the library's build id.
)";

}  // namespace playdock_runner
