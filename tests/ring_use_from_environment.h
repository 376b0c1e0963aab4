#pragma once
// Which way the read-ahead takes in a test program that ctest runs twice
// more, once with the ring forced on and once forced off
// (TESSALINE_TEST_RING=on|off); the program's own choice when unset.
// Linked into a test program, it applies the choice before the first test.

// Applies it again, after a test that chose a way of its own.
void use_ring_as_environment_says();
