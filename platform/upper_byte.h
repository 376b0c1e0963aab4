#pragma once

// The system's single-byte upper-case mapping: every byte maps to one byte.
unsigned char upper_byte(unsigned char byte);
