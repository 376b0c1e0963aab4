/*
 * Carries names between ANSI code page bytes, UTF-16 and a hex form that fits in an ordinary byte
 * string. A listed name gets a marked hex string from system_name_of only when its ANSI form would
 * not lead back to it; wide_name and shown_name later test the first byte to tell the two forms
 * apart. A folder's path is read back from its packed form when it has one, and otherwise built
 * anew by long_path.
 */
#include "platform/windows/wide_paths_windows.h"

#include <windows.h>

namespace {

constexpr char kSystemNameMark = '\x01';

// One conversion call to learn the length, one to fill.
std::wstring to_wide(UINT code_page, std::string_view text) {
    // The conversion call fails on a length of zero, so empty text is answered here.
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string from_wide(UINT code_page, std::wstring_view text) {
    if (text.empty()) {
        return {};
    }
    const int size = static_cast<int>(text.size());
    const int length =
        ::WideCharToMultiByte(code_page, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(code_page, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
    return bytes;
}

bool starts_with(std::wstring_view text, std::wstring_view start) {
    return text.substr(0, start.size()) == start;
}

}  // namespace

std::wstring wide_from_ansi(std::string_view text) { return to_wide(CP_ACP, text); }

// Without WC_NO_BEST_FIT_CHARS and with the default character, as the ANSI
// listing calls convert (checked against FindFirstFileA in the tests).
std::string ansi_from_wide(std::wstring_view text) { return from_wide(CP_ACP, text); }

std::string packed_wide(std::wstring_view text) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string packed;
    packed.reserve(text.size() * 4);
    for (const wchar_t unit : text) {
        // Highest digit first, zeros kept: L'A' is 0x0041 and becomes "0041", so each unit takes
        // exactly four bytes.
        for (int shift = 12; shift >= 0; shift -= 4) {
            packed += kDigits[(static_cast<unsigned>(unit) >> shift) & 0xF];
        }
    }
    return packed;
}

std::wstring unpacked_wide(std::string_view packed) {
    std::wstring text;
    text.reserve(packed.size() / 4);
    for (std::size_t at = 0; at + 4 <= packed.size(); at += 4) {
        unsigned unit = 0;
        for (std::size_t digit = at; digit < at + 4; ++digit) {
            const char c = packed[digit];
            // Reads only the lowercase digits packed_wide writes: 'a' gives 10, but 'A' would give
            // -22.
            unit = unit * 16 + static_cast<unsigned>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        text += static_cast<wchar_t>(unit);
    }
    return text;
}

std::wstring long_path(std::string_view path) {
    const std::wstring wide = wide_from_ansi(path);
    // Already in the form the system takes as it is: a device or "\\?\" path.
    if (starts_with(wide, L"\\\\?\\") || starts_with(wide, L"\\\\.\\")) {
        return wide;
    }
    const DWORD room = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    std::wstring full(room, L'\0');
    const DWORD length =
        room == 0 ? 0 : ::GetFullPathNameW(wide.c_str(), room, full.data(), nullptr);
    // The first call counts the terminating null and the second does not, so success stays below
    // `room`: C:\ab needs 6 and then returns 5.
    if (length == 0 || length >= room) {
        return wide;
    }
    full.resize(length);
    // "\\server\share\..." becomes "\\?\UNC\server\share\...".
    if (starts_with(full, L"\\\\")) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

std::string system_name_of(std::wstring_view name) {
    // A name that itself began with the mark would be read back as UTF-8.
    const bool begins_with_mark = !name.empty() && name[0] == static_cast<wchar_t>(kSystemNameMark);
    // On code page 1252 a Cyrillic letter becomes '?', which converts back to '?' and not to the
    // letter, so such a name is packed.
    if (!begins_with_mark && wide_from_ansi(ansi_from_wide(name)) == name) {
        return {};
    }
    return kSystemNameMark + packed_wide(name);
}

std::wstring wide_name(const char* name) {
    if (name[0] == kSystemNameMark) {
        return unpacked_wide(name + 1);
    }
    return wide_from_ansi(name);
}

std::string shown_name(const char* name) {
    return name[0] == kSystemNameMark ? ansi_from_wide(wide_name(name)) : std::string(name);
}

std::wstring wide_folder_path(const OpenFolder& folder) {
    // The packed path comes first because folder.path may already have lost characters to the code
    // page.
    return folder.system_path.empty() ? long_path(folder.path) : unpacked_wide(folder.system_path);
}

std::wstring wide_folder_of(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    // C:\a\b.txt gives C:\a\, ready for a name to be appended; a bare name gives an empty string.
    return separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1);
}
