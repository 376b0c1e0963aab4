// The layer as the program links it, without the test library: nothing
// observes it, so painting and dialogs leave no records behind.
#include <windows.h>

#include <cstddef>

// AddressSanitizer serves every allocation from its own allocator, which
// mallinfo2 does not see (it reads 0 there); the sanitizer counts its own.
#if defined(__SANITIZE_ADDRESS__)
#define TESSALINE_ASAN_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSALINE_ASAN_HEAP 1
#endif
#endif

#ifdef TESSALINE_ASAN_HEAP
// GCC's runtime exports it but ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <gtest/gtest.h>

namespace {

LRESULT CALLBACK painting_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message != WM_PAINT) return ::DefWindowProcA(window, message, wparam, lparam);
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(window, &paint);
    ::Rectangle(dc, 2, 2, 20, 20);
    ::EndPaint(window, &paint);
    return 0;
}

HWND create_painted_window() {
    WNDCLASSEXA description{};
    description.cbSize = sizeof description;
    description.lpfnWndProc = painting_proc;
    description.hInstance = ::GetModuleHandleA(nullptr);
    description.lpszClassName = "unobserved";
    if (::RegisterClassExA(&description) == 0) return nullptr;
    return ::CreateWindowExA(0, "unobserved", "", WS_POPUP | WS_VISIBLE, 10, 10, 60, 40, nullptr, nullptr,
                             description.hInstance, nullptr);
}

void paint(HWND window, int times) {
    for (int i = 0; i < times; ++i) {
        ::InvalidateRect(window, nullptr, FALSE);
        ::UpdateWindow(window);
    }
}

#ifdef TESSALINE_ASAN_HEAP
std::size_t heap_in_use() { return __sanitizer_get_current_allocated_bytes(); }
#else
// Large blocks are mapped on their own, outside the arena.
std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}
#endif

// One record per paint, as the layer kept before, would be 2.4 MB or more.
TEST(unobserved_layer, keeps_no_record_of_100000_paints) {
    HWND window = create_painted_window();
    if (window == nullptr) GTEST_SKIP() << "no display";
    paint(window, 1000);
    const std::size_t before = heap_in_use();
    ASSERT_GT(before, 0u) << "the heap cannot be measured in this build";
    paint(window, 100000);
    const std::size_t after = heap_in_use();
    EXPECT_LT(after, before + 256 * 1024) << "heap grew from " << before << " to " << after << " bytes";
    ::DestroyWindow(window);
}

}  // namespace
