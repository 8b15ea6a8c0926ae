/*
 * Returns the constant 1 that high(), mid() and world() pass on.
 */
#include "low/low.h"

int low() { return 1; }
