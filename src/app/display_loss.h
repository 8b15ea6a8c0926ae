#pragma once

// When the connection to the X display breaks (the desktop session ends, the display server
// stops), Qt's X11 platform reports it and calls exit() from inside the main loop: the
// application object never goes, the statics do, and every thread of ours runs on into them.
// From now on the app's exit work (platform::AppExit) runs on that report, and the app ends
// with 0 as at any other end.
void endThreadsOnDisplayLoss();
