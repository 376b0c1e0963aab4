// Windows opens each file at its turn: read-ahead has been built and measured
// for Linux only.
#include "platform/file_access.h"
#include "platform/read_block.h"

void expect_files(const OpenFolder&, std::vector<std::string>) {}

void expect_more_files(const OpenFolder&, std::vector<std::string>) {}

void forget_expected_files() {}

bool lists_far_ahead() { return false; }

void set_read_ahead_depth(std::size_t) {}

void set_ring_use(RingUse) {}

bool take_content_read_ahead(const OpenedFile&, unsigned char*&, std::uint32_t&) { return false; }
