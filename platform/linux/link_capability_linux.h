#pragma once
// Whether this process may link a descriptor itself into a folder.

// Linking a descriptor itself needs CAP_DAC_READ_SEARCH; without it the
// descriptor is linked through its /proc name.
bool may_link_descriptor();
