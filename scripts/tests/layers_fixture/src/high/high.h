/*
 * Lets main() call high() without including anything of low.
 */
#pragma once

int high();
