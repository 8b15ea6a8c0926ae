/*
 * Passes on low()'s result, so high needs nothing but low.
 */
#include "high/high.h"

#include "low/low.h"

int high() { return low(); }
