/*
 * Returns low()'s 1, reaching from the tools into the sources.
 */
#include "world.h"

#include "low/low.h"

int world() { return low(); }
