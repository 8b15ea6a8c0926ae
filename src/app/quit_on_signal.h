#pragma once

// Ends the main loop on SIGINT or SIGTERM, through a pipe so the handler stays signal-safe.
void quitOnSignals();
