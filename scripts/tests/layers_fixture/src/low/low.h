/*
 * Declares the one function that high(), mid() and world() share.
 */
#pragma once

int low();
