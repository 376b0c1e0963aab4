// Icon groups built into the program (see win32gtk_embed_icon) and the
// standard cursor.
#include <cstring>
#include <map>
#include <tuple>
#include <strings.h>

#include "layer.h"

// Called from the sources that win32gtk_embed_icon generates, before main.
void win32gtk_register_icon(const char* name, const unsigned char* data, std::size_t size);

namespace w32 {
namespace {

// Borrows the bytes of a whole .ico file. They are read again at each load, so they must stay in
// place for as long as icons can be loaded.
struct IconData {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
};

struct ResourcesState {
    std::map<std::string, IconData> icons;  // by upper-case name
};

// Filled by static initialisers, so it must exist before any of them runs.
ResourcesState& resources() {
    // Constructed by the first call, whichever source file's initialiser makes it.
    static ResourcesState state;
    return state;
}

// Applied both when registering and when looking up, which makes names case-insensitive. Only
// ASCII letters change, whatever the locale.
std::string upper(const char* text) {
    std::string result = text;
    for (char& c : result) c = static_cast<char>(g_ascii_toupper(c));
    return result;
}

std::string resource_key(LPCSTR name) {
    // An integer resource is a number in a pointer's place and must not be read as text, so this
    // test comes first. MAKEINTRESOURCE(101) becomes "#101".
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(reinterpret_cast<std::uintptr_t>(name));
    return upper(name);
}

// Little-endian: bytes 0x20, 0x01 give 0x0120, or 288. The caller checks that the bytes exist.
unsigned read16(const unsigned char* p) { return static_cast<unsigned>(p[0] | (p[1] << 8)); }

std::uint32_t read32(const unsigned char* p) {
    // Each byte is widened before its shift, as a top byte of 0x80 or more would overflow a signed
    // int.
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

struct IconEntry {
    // Points into the registered data, so that decode_entry can copy the raw entry.
    const unsigned char* directory_entry;
    int width;
    int height;
    unsigned bits;
    std::uint32_t size;
    std::uint32_t offset;
};

std::vector<IconEntry> icon_entries(const IconData& icon) {
    std::vector<IconEntry> entries;
    // Too short a header, or a type other than 1 (icon), gives an empty list.
    if (icon.size < 6 || read16(icon.data) != 0 || read16(icon.data + 2) != 1) return entries;
    unsigned count = read16(icon.data + 4);
    for (unsigned i = 0; i < count; ++i) {
        std::size_t at = 6 + 16 * static_cast<std::size_t>(i);
        // The count may promise more than the data holds. With 30 bytes, the second entry would
        // span 22 to 38, so reading stops after the first.
        if (at + 16 > icon.size) break;
        const unsigned char* entry = icon.data + at;
        // A size byte cannot hold 256, so the format stores it as 0.
        IconEntry parsed{entry,         entry[0] == 0 ? 256 : entry[0], entry[1] == 0 ? 256 : entry[1],
                         read16(entry + 6), read32(entry + 8),              read32(entry + 12)};
        // Checking the offset first keeps the subtraction from wrapping below zero. An entry that
        // fails is skipped and later ones still count.
        if (parsed.offset <= icon.size && parsed.size <= icon.size - parsed.offset) entries.push_back(parsed);
    }
    return entries;
}

// The image of the size asked for, with the most colours; else the nearest
// larger one; else the largest.
const IconEntry* best_entry(const std::vector<IconEntry>& entries, int width, int height) {
    const IconEntry* best = nullptr;
    auto score = [&](const IconEntry& entry) {
        bool exact = entry.width == width && entry.height == height;
        bool larger = entry.width >= width && entry.height >= height;
        long distance = std::labs(static_cast<long>(entry.width - width)) + std::labs(static_cast<long>(entry.height - height));
        // Tuples compare left to right and the lowest wins. For 32x32, a 48x48 image scores (1,
        // 32) and a 64x64 one (1, 64), so 48x48 is taken. Inverting the bits makes the deeper
        // colour the lower score.
        return std::tuple<int, long, unsigned>(exact ? 0 : larger ? 1 : 2, larger ? distance : -distance, ~entry.bits);
    };
    for (const IconEntry& entry : entries) {
        // On a tie the earlier entry stays. The result points into the vector, which must outlive
        // it.
        if (best == nullptr || score(entry) < score(*best)) best = &entry;
    }
    return best;
}

// gdk-pixbuf's .ico loader always takes the largest image, so it is handed
// a one-image file made from the chosen entry.
GdkPixbuf* decode_entry(const IconData& icon, const IconEntry& entry) {
    // 22 is the 6-byte header plus one 16-byte directory entry; the image data follows.
    std::vector<unsigned char> single(22 + entry.size);
    const unsigned char header[6] = {0, 0, 1, 0, 1, 0};
    std::memcpy(single.data(), header, 6);
    // Takes all of the entry but its last four bytes, the offset, which must now be 22 instead of
    // the place in the old file.
    std::memcpy(single.data() + 6, entry.directory_entry, 12);
    const unsigned char offset[4] = {22, 0, 0, 0};
    std::memcpy(single.data() + 18, offset, 4);
    std::memcpy(single.data() + 22, icon.data + entry.offset, entry.size);
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("ico", nullptr);
    if (loader == nullptr) return nullptr;
    GdkPixbuf* pixbuf = nullptr;
    if (gdk_pixbuf_loader_write(loader, single.data(), single.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
        // The loader owns the pixbuf, so without this reference it would go with the loader below.
        if (pixbuf != nullptr) g_object_ref(pixbuf);
    } else {
        // A loader must be closed before its last reference is dropped, even after a failed write.
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

}  // namespace
}  // namespace w32

using namespace w32;

void win32gtk_register_icon(const char* name, const unsigned char* data, std::size_t size) {
    // A second icon of the same name, in any case, replaces the first.
    resources().icons[upper(name)] = IconData{data, size};
}

// Looks up the name, picks an entry, decodes it and scales it if needed. The module handle is
// ignored, as one table serves all callers.
HANDLE WINAPI LoadImageA(HINSTANCE, LPCSTR name, UINT type, int width, int height, UINT) {
    if (name == nullptr || type != IMAGE_ICON) return nullptr;
    auto found = resources().icons.find(resource_key(name));
    if (found == resources().icons.end()) return nullptr;
    // A size of zero is the system's icon size.
    if (width == 0) width = 32;
    // Each side is defaulted on its own, so 0 by 16 asks for 32 by 16.
    if (height == 0) height = 32;
    std::vector<IconEntry> entries = icon_entries(found->second);
    const IconEntry* entry = best_entry(entries, width, height);
    if (entry == nullptr) return nullptr;
    GdkPixbuf* pixbuf = decode_entry(found->second, *entry);
    if (pixbuf == nullptr) return nullptr;
    if (gdk_pixbuf_get_width(pixbuf) != width || gdk_pixbuf_get_height(pixbuf) != height) {
        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, width, height, GDK_INTERP_BILINEAR);
        g_object_unref(pixbuf);
        pixbuf = scaled;
    }
    return register_object_icon(pixbuf);
}

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name) {
    // The system's arrow, which GTK shows by default, and the busy pointer.
    if (instance != nullptr) return nullptr;
    // The IDC_ values are integers in pointer form, so comparing pointers is enough and no text is
    // read.
    if (name == IDC_ARROW) return arrow_cursor();
    if (name == IDC_WAIT) return wait_cursor();
    return nullptr;
}
