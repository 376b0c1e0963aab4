#pragma once
// Which way the read-ahead takes in a test program that ctest runs three
// times more: with the ring forced on, forced off, or as on a share, where
// fstatfs (wrapped at link time) tells every file system is a user-space
// one behind latency and the program chooses for itself
// (TESSALINE_TEST_RING=on|off|share); the program's own choice when unset.
// Linked into a test program, it applies the choice before the first test.

// Applies it again, after a test that chose a way of its own.
void use_ring_as_environment_says();

// Whether the environment chose this way ("on", "off" or "share").
bool ring_chosen_is(const char* way);
