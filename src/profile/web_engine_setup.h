#pragma once

namespace profile {

// What the web engine needs before the application object exists: OpenGL contexts shared
// between windows, and (when run as root, as CI does) its sandbox off.
void prepareWebEngine();

}  // namespace profile
