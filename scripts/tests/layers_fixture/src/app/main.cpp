/*
 * Exits with status 2: high() and mid() each pass on low()'s 1.
 */
#include "high/high.h"
#include "mid/mid.h"

int main() { return high() + mid(); }
