# Writes a C++ source that builds an .ico file into the program under a
# resource name. Run by win32gtk_embed_icon with -DICO=... -DNAME=... -DOUT=...
file(READ "${ICO}" bytes HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUT}.tmp" "// Generated from ${ICO_NAME}; do not edit.
#include <cstddef>

void win32gtk_register_icon(const char* name, const unsigned char* data, std::size_t size);

namespace {
const unsigned char icon_bytes[] = {
${bytes}
};
struct Registration {
    Registration() { win32gtk_register_icon(\"${NAME}\", icon_bytes, sizeof icon_bytes); }
} registration;
}  // namespace
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
