#pragma once

// Ends the main loop on SIGINT, SIGTERM or SIGHUP, through a pipe so the handler stays
// signal-safe.
void quitOnSignals();
