/*
 * Takes its value straight from low(), not by way of high().
 */
#include "mid/mid.h"

#include "low/low.h"

int mid() { return low(); }
