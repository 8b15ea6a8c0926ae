/*
 * Lets main() call mid() without including anything of low.
 */
#pragma once

int mid();
