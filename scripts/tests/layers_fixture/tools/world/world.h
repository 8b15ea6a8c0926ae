/*
 * Declares world() without showing that its value comes from low().
 */
#pragma once

int world();
