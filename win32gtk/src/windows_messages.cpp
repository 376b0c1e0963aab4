// Window classes, window records, the message queue and the default window
// procedure. Top-level windows are GtkWindows holding a GtkFixed; child
// controls are widgets placed in it at client coordinates plus the border.

#include <cstring>
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <strings.h>

#include "layer.h"
#include "layer_events.h"

namespace w32 {
namespace {

// Keeps an emulated Win32 window system in one process-wide table and maps its top-level windows
// onto GTK. Creation looks up a registered class, builds the GTK side, enters the record in the
// table and then sends the creation messages. Sent and dispatched messages go through call_proc to
// the window's procedure, and what that does not handle can end in DefWindowProcA. GetMessageA
// serves posted messages first, then a pending quit, then paints, and otherwise blocks in the GLib
// main context. While a modal loop runs, an idle callback drains the same queue instead. Destroyed
// records move to a retired list, because procedures further up the stack may still refer to them.
struct ClassInfo {
    // Own copy of the class name, since the name pointer inside the description is cleared on
    // registration.
    std::string name;
    WNDCLASSEXA description{};
    Builtin builtin = Builtin::None;
};

// Every window, class and queued message of the process.
struct WindowTable {
    std::vector<ClassInfo> classes;
    // Owns the live records. A handle missing here counts as no window, so lookups by a stale
    // handle fail cleanly with null.
    std::map<HWND, std::unique_ptr<Window>> windows;
    // Destroyed records stay readable until no window procedure can hold them.
    std::vector<std::unique_ptr<Window>> retired;
    // In creation order, which decides who is painted first and what GetWindow reports as next and
    // previous. Internal windows are not listed.
    std::vector<HWND> top_levels;
    std::deque<MSG> queue;
    // Kept apart from the queue so that messages posted before or after the quit request are still
    // handed out ahead of WM_QUIT.
    bool quit_pending = false;
    int quit_code = 0;
    std::uintptr_t next_handle = 0x10010;
    // Counts nested modal loops; the idle pump is scheduled only while this is above zero.
    int modal_depth = 0;
    // True while an idle pump is waiting to run, so that many posts in a row add one idle source
    // and not one each.
    bool pump_scheduled = false;
    // Number of call_proc calls now on the stack. Above zero, a caller may still hold a reference
    // to a retired record.
    int proc_depth = 0;
};

WindowTable table;

// Handles run 0x10010, 0x10014, 0x10018 and so on and are not given out again, so a handle kept
// after its window is destroyed does not come to mean a newer window.
HWND new_handle() {
    HWND handle = reinterpret_cast<HWND>(table.next_handle);
    table.next_handle += 4;
    return handle;
}

// Names match without regard to case, so "Edit" finds "EDIT". An atom passed in place of a name is
// not resolved. The pointer leads into the vector and is good only until the next class is added.
ClassInfo* find_class(LPCSTR name) {
    if (name == nullptr || IS_INTRESOURCE(name)) return nullptr;
    for (ClassInfo& info : table.classes) {
        if (strcasecmp(info.name.c_str(), name) == 0) return &info;
    }
    return nullptr;
}

void register_builtin(const char* name, WNDPROC proc, Builtin builtin) {
    ClassInfo info;
    info.name = name;
    info.description.cbSize = sizeof(WNDCLASSEXA);
    info.description.lpfnWndProc = proc;
    info.builtin = builtin;
    table.classes.push_back(info);
}

// Monotonic microseconds cut down to milliseconds; the 32-bit value wraps after about 49.7 days.
DWORD message_time() { return static_cast<DWORD>(g_get_monotonic_time() / 1000); }

// Frees the records only when no window procedure is on the stack and no modal loop is running;
// otherwise they wait for a later call.
void free_retired() {
    if (table.proc_depth == 0 && table.modal_depth == 0) table.retired.clear();
}

// The list is just a carrier: GTK takes its own references to the pixbufs, and g_list_free
// releases the nodes, not the images.
void set_window_icons(Window& window) {
    GList* icons = nullptr;
    if (GdkPixbuf* big = icon_pixbuf(window.icon)) icons = g_list_append(icons, big);
    if (GdkPixbuf* small = icon_pixbuf(window.icon_small)) icons = g_list_append(icons, small);
    if (icons != nullptr) gtk_window_set_icon_list(GTK_WINDOW(window.gtk_window), icons);
    g_list_free(icons);
}

// Runs before the record is in the table, so a message sent to the handle from here would find no
// window. The GtkWindow stays hidden until show_top_level.
void create_top_level(Window& window) {
    GtkWidget* gtk_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    window.gtk_window = gtk_window;
    // WS_CAPTION is two bits, one of them WS_BORDER, so both must be set. A style with WS_BORDER
    // alone gives an undecorated window, for which border_width returns 1.
    gtk_window_set_decorated(GTK_WINDOW(gtk_window), (window.style & WS_CAPTION) == WS_CAPTION);
    gtk_window_set_resizable(GTK_WINDOW(gtk_window), FALSE);
    gtk_widget_set_size_request(gtk_window, window.width, window.height);
    gtk_window_move(GTK_WINDOW(gtk_window), window.x, window.y);
    gtk_window_set_title(GTK_WINDOW(gtk_window), displayable(window.text).c_str());
    window.fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(gtk_window), window.fixed);
    gtk_widget_show(window.fixed);
    connect_window_events(window);
    create_backing(window);
    set_window_icons(window);
}

// GtkFixed draws its children in list order, the last on top, and realizes
// them in that order, the last realized on top for input. Windows puts the
// first created child on top, so the list is kept newest first: the new child
// goes in, then every older sibling is put back after it.
void place_in_order(Window& parent) {
    int border = border_width(parent);
    GtkFixed* fixed = GTK_FIXED(parent.fixed);
    for (auto it = parent.children.rbegin(); it != parent.children.rend(); ++it) {
        Window* child = find_window(*it);
        if (child == nullptr || child->widget == nullptr) continue;
        bool placed = gtk_widget_get_parent(child->widget) != nullptr;
        if (it == parent.children.rbegin() && placed) return;  // nothing new
        if (placed) {
            // Removing a widget drops the container's reference, which could be the last one; this
            // extra reference keeps the control alive until it is put back.
            g_object_ref(child->widget);
            gtk_container_remove(GTK_CONTAINER(fixed), child->widget);
        }
        gtk_fixed_put(fixed, child->widget, child->x + border, child->y + border);
        if (placed) g_object_unref(child->widget);
    }
}

// Adds up positions from the window to its top level. With a top level at (100, 50) with a border
// of 1 and a child at (10, 20), the child's origin is (101 + 10, 51 + 20) = (111, 71).
POINT client_origin(const Window& window) {
    if (window.parent == nullptr) {
        int border = border_width(window);
        return {window.x + border, window.y + border};
    }
    Window* parent = find_window(window.parent);
    POINT origin = parent != nullptr ? client_origin(*parent) : POINT{0, 0};
    return {origin.x + window.x, origin.y + window.y};
}

// The erase stays pending until the procedure returns nonzero. With no class background
// DefWindowProcA returns 0, so the flag survives for a later paint to see.
void erase_now(Window& window) {
    if (!window.erase_pending) return;
    HDC dc = GetDC(window.handle);
    if (SendMessageA(window.handle, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0) {
        window.erase_pending = false;
    }
    ReleaseDC(window.handle, dc);
}

// The order matters: the record is marked visible and the widget shown before the procedure hears
// of it, activation follows, and the frame and background are drawn before the first WM_SIZE. The
// final wake lets a waiting loop notice the paint now due.
void show_top_level(Window& window) {
    window.visible = true;
    gtk_widget_show(window.gtk_window);
    gtk_window_set_focus(GTK_WINDOW(window.gtk_window), nullptr);
    SendMessageA(window.handle, WM_SHOWWINDOW, TRUE, 0);
    activate_window(window.handle);  // and DefWindowProc gives it the focus
    invalidate_whole(window, true);
    SendMessageA(window.handle, WM_NCPAINT, 1, 0);
    erase_now(window);
    // As on Windows, a window learns its size when it is first shown.
    if (!window.size_sent) {
        window.size_sent = true;
        int border = border_width(window);
        // Carries the client size, not the outer one: a 300 by 200 window with a border of 1
        // reports 298 by 198.
        SendMessageA(window.handle, WM_SIZE, SIZE_RESTORED,
                     MAKELPARAM(window.width - 2 * border, window.height - 2 * border));
    }
    wake_message_loop();
}

// The parent gets WM_DESTROY before its children are taken down and WM_NCDESTROY after them, so
// its procedure can still reach the controls in the first message but not in the second. A child
// destroyed along with its parent leaves its widget to the parent's GtkWindow, which destroys what
// it contains.
void destroy_tree(Window& window, bool widget_goes_with_parent) {
    HWND handle = window.handle;
    forget_focus(handle);
    SendMessageA(handle, WM_DESTROY, 0, 0);
    // A copy, because each child destroyed erases itself from the parent's list, which would upset
    // a loop over the original. The lookup below skips a child that a procedure has already
    // destroyed.
    std::vector<HWND> children = window.children;
    for (HWND child_handle : children) {
        if (Window* child = find_window(child_handle)) destroy_tree(*child, true);
    }
    SendMessageA(handle, WM_NCDESTROY, 0, 0);
    if (window.gtk_window != nullptr) {
        gtk_widget_destroy(window.gtk_window);
        window.gtk_window = nullptr;
    } else if (window.widget != nullptr && !widget_goes_with_parent) {
        gtk_widget_destroy(window.widget);
    }
    window.widget = nullptr;
    if (window.state.provider != nullptr) g_object_unref(window.state.provider);
    window.state.provider = nullptr;
    release_backing(window);
    window.destroyed = true;
    if (Window* parent = find_window(window.parent)) std::erase(parent->children, handle);
    std::erase(table.top_levels, handle);
    auto found = table.windows.find(handle);
    if (found != table.windows.end()) {
        // Only the owning pointer moves; the record stays at the same address, so references held
        // by callers remain valid until free_retired runs.
        table.retired.push_back(std::move(found->second));
        table.windows.erase(found);
    }
}

// Returns the neighbour of a handle, or null at either end and for a handle not in the list. A
// step of -1 wraps as an unsigned number and the addition wraps back to i - 1, which is why index
// 0 is ruled out first.
HWND next_in(const std::vector<HWND>& order, HWND handle, int step) {
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] != handle) continue;
        std::size_t next = i + static_cast<std::size_t>(step);
        if (step < 0 && i == 0) return nullptr;
        return next < order.size() ? order[next] : nullptr;
    }
    return nullptr;
}

// Returns the first top-level window, in creation order, that has something to paint. Child
// controls are not looked at.
Window* window_needing_paint() {
    for (HWND handle : table.top_levels) {
        Window* window = find_window(handle);
        if (window != nullptr && window->builtin == Builtin::None && needs_paint(*window)) {
            return window;
        }
    }
    return nullptr;
}

gboolean pump_in_modal_loop(gpointer) {
    // Cleared before delivering, so that a procedure which opens a modal loop of its own can have
    // a new pump scheduled while this one is still running.
    table.pump_scheduled = false;
    deliver_pending_messages();
    return G_SOURCE_REMOVE;
}

void schedule_modal_pump() {
    if (table.modal_depth == 0 || table.pump_scheduled) return;
    table.pump_scheduled = true;
    g_idle_add(pump_in_modal_loop, nullptr);
}

// Falls back to the first monitor when the display names none as primary; the result can still be
// null.
GdkMonitor* primary_monitor() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return nullptr;
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    return monitor != nullptr ? monitor : gdk_display_get_monitor(display, 0);
}

void begin_move(Window& window) {
    Window* top = top_level_of(&window);
    if (top == nullptr || top->gtk_window == nullptr) return;
    GdkWindow* gdk_window = gtk_widget_get_window(top->gtk_window);
    if (gdk_window == nullptr) return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(gdk_window));
    GdkDevice* pointer = gdk_seat_get_pointer(seat);
    GdkModifierType buttons{};
    gdk_window_get_device_position(gdk_window, pointer, nullptr, nullptr, &buttons);
    // The message was posted; by the time it is handled the button may be up.
    if ((buttons & GDK_BUTTON1_MASK) == 0) return;
    int x = 0;
    int y = 0;
    // The move drag wants root coordinates, which the device gives directly; the query above was
    // made just for the button state.
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(GTK_WINDOW(top->gtk_window), 1, x, y, GDK_CURRENT_TIME);
}

void paint_default_frame(Window& window) {
    if (border_width(window) == 0) return;
    HDC dc = GetWindowDC(window.handle);
    // With the null brush Rectangle draws an outline and leaves the inside alone. Any other brush
    // would paint over the client area.
    SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, 0, 0, window.width, window.height);
    ReleaseDC(window.handle, dc);
}

// Windows repaints a thin border at once when its window is activated or
// deactivated, in that state's border colour and without a WM_NCPAINT, so
// it shows until the program paints its frame again.
void paint_activation_border(Window& window, bool active) {
    if (border_width(window) == 0 || window.backing == nullptr) return;
    cairo_t* cr = cairo_create(window.backing);
    COLORREF colour = active ? kColourActiveBorder : kColourInactiveBorder;
    int width = window.width;
    int height = window.height;
    fill_area(cr, colour, 0, 0, width, 1);
    fill_area(cr, colour, 0, height - 1, width, 1);
    // The side strips skip the top and bottom rows, which are already filled: in a window 100 high
    // they cover rows 1 to 98.
    fill_area(cr, colour, 0, 1, 1, height - 2);
    fill_area(cr, colour, width - 1, 1, 1, height - 2);
    cairo_destroy(cr);
    // The strips went into the backing surface; this redraw is what brings them to the screen.
    if (window.fixed != nullptr) gtk_widget_queue_draw(window.fixed);
}

// A window counts as within itself. A null or unknown handle is within nothing, so a message
// posted to no window fails any filter that names one.
bool is_within(HWND hwnd, HWND ancestor) {
    for (Window* window = find_window(hwnd); window != nullptr; window = find_window(window->parent)) {
        if (window->handle == ancestor) return true;
    }
    return false;
}

// A posted message PeekMessageA's filter takes: for `hwnd` or one of its
// children (any, when null), in [first, last] (any, when both are 0).
bool posted_matches(const MSG& message, HWND hwnd, UINT first, UINT last) {
    if (hwnd != nullptr && !is_within(message.hwnd, hwnd)) return false;
    return (first == 0 && last == 0) || (message.message >= first && message.message <= last);
}

// Sets the text and background colours on the control's DC and returns the matching brush: white
// for edit controls, the face colour for the others.
LRESULT default_control_colour(UINT message, HDC dc) {
    SetTextColor(dc, RGB(0, 0, 0));
    if (message == WM_CTLCOLOREDIT) {
        SetBkColor(dc, RGB(255, 255, 255));
        return reinterpret_cast<LRESULT>(system_brush(RGB(255, 255, 255)));
    }
    SetBkColor(dc, kColourFace);
    return reinterpret_cast<LRESULT>(system_brush(kColourFace));
}

}  // namespace

// The capacity includes the terminator, while the returned count does not: "Hello" with a capacity
// of 4 is stored as "Hel" and gives 3. Zero is turned away first because capacity - 1 would wrap
// to a huge number.
LRESULT copy_text(const std::string& text, WPARAM capacity, LPARAM buffer) {
    char* out = reinterpret_cast<char*>(buffer);
    if (capacity == 0 || out == nullptr) return 0;
    std::size_t count = std::min<std::size_t>(text.size(), capacity - 1);
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
    return static_cast<LRESULT>(count);
}

// ---- Shared with the other areas ----

LayerObserver& layer_observer() {
    static LayerObserver observer = nullptr;
    return observer;
}

bool ensure_gtk() {
    static bool started = false;
    static bool available = false;
    // Setup is tried once; later calls get the first result, even if it was a failure.
    if (started) return available;
    started = true;
    // The built-in classes are registered before GTK starts, so their names are taken even without
    // a display, and a program class called "edit" is refused.
    register_builtin("EDIT", edit_proc, Builtin::Edit);
    register_builtin("BUTTON", button_proc, Builtin::Button);
    // Window positions and pointer input rely on X11.
    gdk_set_allowed_backends("x11");
    available = gtk_init_check(nullptr, nullptr);
    if (available) {
        g_object_set(gtk_settings_get_default(), "gtk-entry-select-on-focus", FALSE,
                     "gtk-enable-animations", FALSE, "gtk-cursor-blink", FALSE, nullptr);
    }
    return available;
}

Window* find_window(HWND hwnd) {
    auto found = table.windows.find(hwnd);
    return found != table.windows.end() ? found->second.get() : nullptr;
}

Window* top_level_of(Window* window) {
    while (window != nullptr && window->parent != nullptr) window = find_window(window->parent);
    return window;
}

// Width of the border that the layer itself accounts for: 0 for children, built-in controls and
// captioned windows, 1 for a plain top level with WS_BORDER. Client sizes and origins and the
// placing of children depend on it.
int border_width(const Window& window) {
    if (window.parent != nullptr || window.builtin != Builtin::None) return 0;
    if ((window.style & WS_CAPTION) == WS_CAPTION) return 0;  // the desktop draws the frame
    return (window.style & WS_BORDER) != 0 ? 1 : 0;
}

// The handle and the paint flag are read before the call, since the procedure may destroy the
// window. The depth count keeps a GetMessageA called inside the procedure from freeing the record,
// and the observer is told on both sides of a paint.
LRESULT call_proc(Window& window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (window.proc == nullptr) return 0;
    HWND handle = window.handle;
    bool told = window.builtin == Builtin::None && (message == WM_PAINT || message == WM_NCPAINT);
    if (told) tell({LayerEvent::PaintStarting, handle, message});
    ++table.proc_depth;
    LRESULT result = window.proc(handle, message, wparam, lparam);
    --table.proc_depth;
    if (told) tell({LayerEvent::PaintEnded, handle, message});
    return result;
}

// Gives an existing GTK window a handle and a procedure. It gets no creation messages and is left
// out of the top-level list, so it is neither enumerated nor painted by the message loop.
HWND create_internal_window(WNDPROC proc, GtkWidget* gtk_window) {
    auto window = std::make_unique<Window>();
    window->handle = new_handle();
    window->builtin = Builtin::FolderDialog;
    window->proc = proc;
    window->visible = true;
    window->widget = gtk_window;
    HWND handle = window->handle;
    table.windows[handle] = std::move(window);
    return handle;
}

// Counterpart of create_internal_window, needed because DestroyWindow refuses such handles. It
// sends no messages and leaves the GTK widget to the caller.
void destroy_internal_window(HWND hwnd) {
    auto found = table.windows.find(hwnd);
    if (found == table.windows.end()) return;
    found->second->destroyed = true;
    table.retired.push_back(std::move(found->second));
    table.windows.erase(found);
}

// Covers both ways of waiting: the wakeup ends a blocking iteration in GetMessageA, and the idle
// pump serves a modal loop, which does not call GetMessageA.
void wake_message_loop() {
    g_main_context_wakeup(nullptr);
    schedule_modal_pump();
}

void enter_modal_loop() {
    // Raised first, because schedule_modal_pump does nothing at depth zero. The check below picks
    // up work queued before the modal loop began, for which no pump was scheduled.
    ++table.modal_depth;
    if (!table.queue.empty() || window_needing_paint() != nullptr) schedule_modal_pump();
}

void leave_modal_loop() { --table.modal_depth; }

// Empties the queue, including messages posted while it runs, then paints. A pending quit is left
// for GetMessageA, so it takes effect after the modal loop. Returns whether any message or paint
// was handled.
bool deliver_pending_messages() {
    bool delivered = false;
    while (!table.queue.empty()) {
        MSG message = table.queue.front();
        // Taken off before dispatching, because the procedure may post more messages or run
        // another loop over this queue.
        table.queue.pop_front();
        DispatchMessageA(&message);
        delivered = true;
    }
    // Each paint validates; a procedure that does not is painted once a round.
    std::vector<HWND> painted;
    while (Window* window = window_needing_paint()) {
        if (std::find(painted.begin(), painted.end(), window->handle) != painted.end()) break;
        painted.push_back(window->handle);
        call_proc(*window, WM_PAINT, 0, 0);
        delivered = true;
    }
    return delivered;
}

void free_retired_windows() { free_retired(); }

// Returns a copy, so the caller can go through it while windows are created or destroyed.
std::vector<HWND> top_level_windows() { return table.top_levels; }

}  // namespace w32

using namespace w32;

// ---- Classes and windows ----

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    // One module: the program itself.
    return name == nullptr ? reinterpret_cast<HMODULE>(0x400000) : nullptr;
}

// Starts the layer first so that the built-in names take part in the duplicate check. The returned
// atom is 0xC000 plus the class count: with two built-ins, the first program class gets 0xC003. It
// serves as a sign of success, since find_class does not accept atoms.
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* description) {
    ensure_gtk();
    if (description == nullptr || description->cbSize != sizeof(WNDCLASSEXA) ||
        description->lpfnWndProc == nullptr || description->lpszClassName == nullptr ||
        IS_INTRESOURCE(description->lpszClassName) || find_class(description->lpszClassName)) {
        return 0;
    }
    ClassInfo info;
    info.name = description->lpszClassName;
    info.description = *description;
    info.description.lpszClassName = nullptr;  // the caller's string may not last
    info.description.lpszMenuName = nullptr;
    table.classes.push_back(info);
    return static_cast<ATOM>(0xC000 + table.classes.size());
}

HWND WINAPI CreateWindowExA(DWORD ex_style, LPCSTR class_name, LPCSTR window_name, DWORD style,
                            int x, int y, int width, int height, HWND parent_handle, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
    if (!ensure_gtk()) return nullptr;
    ClassInfo* info = find_class(class_name);
    if (info == nullptr) return nullptr;
    bool child = (style & WS_CHILD) != 0;
    Window* parent = find_window(parent_handle);
    // A control needs a live parent with a GtkFixed to be placed in.
    if (child && (parent == nullptr || parent->fixed == nullptr)) return nullptr;

    auto record = std::make_unique<Window>();
    Window& window = *record;
    window.handle = new_handle();
    window.builtin = info->builtin;
    // The class is copied into the record here, before any message is sent; a procedure that
    // registers another class could move the vector that info points into.
    window.proc = info->description.lpfnWndProc;
    window.class_style = info->description.style;
    window.background = info->description.hbrBackground;
    window.icon = info->description.hIcon;
    window.icon_small = info->description.hIconSm;
    window.style = style;
    window.ex_style = ex_style;
    // For a window without WS_CHILD the given parent is dropped, so GetParent returns null for it.
    window.parent = child ? parent_handle : nullptr;
    window.id = menu;
    window.x = x;
    window.y = y;
    window.width = width;
    window.height = height;
    window.text = window_name != nullptr ? window_name : "";
    HWND handle = window.handle;

    if (child) {
        // Children must be of a built-in class, and top-level windows must not be.
        if (window.builtin == Builtin::None || !create_control_widget(window)) return nullptr;
    } else {
        if (window.builtin != Builtin::None) return nullptr;
        create_top_level(window);
    }
    // The window must be in the table before the messages below, as SendMessageA finds it by
    // handle. The move leaves the record at the same address.
    table.windows[handle] = std::move(record);
    if (child) {
        parent->children.push_back(handle);  // created last, lowest in the order
        place_in_order(*parent);
    } else {
        table.top_levels.push_back(handle);
    }

    CREATESTRUCTA create{param,  instance, menu, window.parent, height,  width,
                         y,      x,        static_cast<LONG>(style), window_name, class_name,
                         ex_style};
    LPARAM create_param = reinterpret_cast<LPARAM>(&create);
    // A zero from WM_NCCREATE or -1 from WM_CREATE cancels the creation. The structure is on the
    // stack, so a procedure may read it only during these two messages.
    if (!SendMessageA(handle, WM_NCCREATE, 0, create_param) ||
        SendMessageA(handle, WM_CREATE, 0, create_param) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // Looked up again because the procedure may have destroyed the window while handling its
    // creation; the last line checks once more for the same reason after showing.
    if (Window* created = find_window(handle); created != nullptr && (style & WS_VISIBLE) != 0) {
        ShowWindow(handle, SW_SHOW);
    }
    return find_window(handle) != nullptr ? handle : nullptr;
}

BOOL WINAPI DestroyWindow(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr || window->builtin == Builtin::FolderDialog) return FALSE;
    // Hidden first, so the window is off the screen while the destroy messages are handled.
    if (window->gtk_window != nullptr) gtk_widget_hide(window->gtk_window);
    destroy_tree(*window, false);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) { return find_window(hwnd) != nullptr; }

// Returns whether the window was visible before the call, not whether it succeeded. For a child,
// any command other than SW_HIDE just shows it. A top level goes through the full showing sequence
// only when it was hidden.
BOOL WINAPI ShowWindow(HWND hwnd, int command) {
    Window* window = find_window(hwnd);
    if (window == nullptr) return FALSE;
    BOOL was_visible = window->visible;
    GtkWidget* widget = window->gtk_window != nullptr ? window->gtk_window : window->widget;
    if (widget == nullptr) return was_visible;
    if (command == SW_HIDE) {
        window->visible = false;
        deactivate_window(hwnd);
        gtk_widget_hide(widget);
        return was_visible;
    }
    if (window->gtk_window == nullptr) {
        window->visible = true;
        gtk_widget_show(widget);
        return was_visible;
    }
    if (!window->visible) show_top_level(*window);
    if (command == SW_MINIMIZE) {
        deactivate_window(hwnd);
        gtk_window_iconify(GTK_WINDOW(widget));  // no effect without a window manager
    } else if (command == SW_RESTORE) {
        gtk_window_deiconify(GTK_WINDOW(widget));
        activate_window(hwnd);
    }
    return was_visible;
}

// True only if the window and its whole parent chain are marked visible; a shown control in a
// hidden window is not visible.
BOOL WINAPI IsWindowVisible(HWND hwnd) {
    for (Window* window = find_window(hwnd); window != nullptr; window = find_window(window->parent)) {
        if (!window->visible) return FALSE;
        if (window->parent == nullptr) return TRUE;
    }
    return FALSE;
}

// Paints at once, straight through the procedure and ahead of whatever is queued; nothing happens
// if no paint is due.
BOOL WINAPI UpdateWindow(HWND hwnd) {
    Window* window = find_window(hwnd);
    if (window == nullptr) return FALSE;
    if (window->builtin == Builtin::None && needs_paint(*window)) call_proc(*window, WM_PAINT, 0, 0);
    return TRUE;
}

HWND WINAPI GetParent(HWND hwnd) {
    Window* window = find_window(hwnd);
    return window != nullptr ? window->parent : nullptr;
}

// Siblings are the parent's children or, for a top level, the other top levels, in creation order.
// With children A, B and C, GW_CHILD on the parent gives A, next after B is C, and previous before
// A is null.
HWND WINAPI GetWindow(HWND hwnd, UINT command) {
    Window* window = find_window(hwnd);
    if (window == nullptr) return nullptr;
    Window* parent = find_window(window->parent);
    const std::vector<HWND>& siblings = parent != nullptr ? parent->children : table.top_levels;
    switch (command) {
    case GW_CHILD: return window->children.empty() ? nullptr : window->children.front();
    case GW_HWNDNEXT: return next_in(siblings, hwnd, 1);
    case GW_HWNDPREV: return next_in(siblings, hwnd, -1);
    case GW_HWNDFIRST: return siblings.empty() ? nullptr : siblings.front();
    case GW_HWNDLAST: return siblings.empty() ? nullptr : siblings.back();
    default: return nullptr;
    }
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
    Window* window = find_window(hwnd);
    if (window == nullptr || rect == nullptr) return FALSE;
    POINT origin{window->x, window->y};
    // A child's stored position is relative to its parent's client area and must be converted; a
    // top level's is already the outer corner on the screen.
    if (window->parent != nullptr) origin = client_origin(*window);
    *rect = {origin.x, origin.y, origin.x + window->width, origin.y + window->height};
    return TRUE;
}

BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
    Window* window = find_window(hwnd);
    if (window == nullptr || rect == nullptr) return FALSE;
    int border = border_width(*window);
    *rect = {0, 0, window->width - 2 * border, window->height - 2 * border};
    return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
    Window* window = find_window(hwnd);
    if (window == nullptr || point == nullptr) return FALSE;
    POINT origin = client_origin(*window);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
    Window* window = find_window(hwnd);
    if (window == nullptr || point == nullptr) return FALSE;
    POINT origin = client_origin(*window);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
    // Sent as a message so that a procedure set by SetWindowLongPtrA sees the change too.
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int capacity) {
    // A negative capacity would turn into a huge unsigned count in the cast below.
    if (capacity <= 0) return 0;
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(capacity),
                                         reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthA(HWND hwnd) {
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

int WINAPI GetSystemMetrics(int index) {
    if (index == SM_CXVSCROLL || index == SM_CYHSCROLL) return kScrollBarSize;  // the layer's own bars
    if (!ensure_gtk()) return 0;
    GdkMonitor* monitor = primary_monitor();
    if (monitor == nullptr) return 0;
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    switch (index) {
    case SM_CXSCREEN: return area.width;
    case SM_CYSCREEN: return area.height;
    default: return 0;
    }
}

// ---- Messages ----

BOOL WINAPI GetMessageA(LPMSG message, HWND, UINT, UINT) {
    if (message == nullptr) return -1;
    for (;;) {
        free_retired();
        if (!table.queue.empty()) {
            *message = table.queue.front();
            table.queue.pop_front();
            return TRUE;
        }
        // Reached only with an empty queue. Clearing the flag makes WM_QUIT come out once for each
        // request, and the FALSE ends the usual message loop.
        if (table.quit_pending) {
            table.quit_pending = false;
            *message = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(table.quit_code), 0, message_time(), {}};
            return FALSE;
        }
        // Made up on the spot, not queued, so it comes back on every call until the window no
        // longer needs painting.
        if (Window* window = window_needing_paint()) {
            *message = MSG{window->handle, WM_PAINT, 0, 0, message_time(), {}};
            return TRUE;
        }
        // Blocks until GLib has something to do or is woken; then the checks start again from the
        // top.
        g_main_context_iteration(nullptr, TRUE);
    }
}

// Called by a program busy inside a message. Whatever it finds, the X
// server's waiting events are read (and the desktop answered) first. A
// posted message comes before input, as on Windows; input waiting in GDK's
// queue is only ever dropped, never handed out to be dispatched.
BOOL WINAPI PeekMessageA(LPMSG message, HWND hwnd, UINT first, UINT last, UINT remove) {
    if (message == nullptr) return FALSE;
    bool removing = (remove & PM_REMOVE) != 0;
    auto posted = std::find_if(table.queue.begin(), table.queue.end(),
                               [&](const MSG& queued) { return posted_matches(queued, hwnd, first, last); });
    if (posted == table.queue.end()) return peek_waiting_input(hwnd, first, last, removing, *message);
    MSG unused{};
    peek_waiting_input(hwnd, first, last, false, unused);
    *message = *posted;
    if (removing) table.queue.erase(posted);
    return TRUE;
}

// Keys reach the controls through GTK; the one key message, Alt+F4's
// WM_SYSKEYDOWN, has no character to turn into.
BOOL WINAPI TranslateMessage(const MSG*) { return FALSE; }

LRESULT WINAPI DispatchMessageA(const MSG* message) {
    if (message == nullptr) return 0;
    Window* window = find_window(message->hwnd);
    // A message whose window was destroyed after posting is dropped here, as is one posted to no
    // window.
    if (window == nullptr) return 0;
    return call_proc(*window, message->message, message->wParam, message->lParam);
}

LRESULT WINAPI SendMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* window = find_window(hwnd);
    if (window == nullptr) return 0;
    return call_proc(*window, message, wparam, lparam);
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    // A null handle is accepted and queued; any other must belong to a live window.
    if (hwnd != nullptr && find_window(hwnd) == nullptr) return FALSE;
    table.queue.push_back(MSG{hwnd, message, wparam, lparam, message_time(), {}});
    wake_message_loop();
    return TRUE;
}

void WINAPI PostQuitMessage(int exit_code) {
    table.quit_pending = true;
    table.quit_code = exit_code;
    tell({LayerEvent::QuitPosted, nullptr, 0, exit_code});
    // Without this a GetMessageA blocked in the main context would not notice the flag.
    g_main_context_wakeup(nullptr);
}

// Only the window procedure can be set: the program subclasses a control.
LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
    Window* window = find_window(hwnd);
    if (window == nullptr || index != GWLP_WNDPROC || value == 0) return 0;
    // Returned so that the new procedure can pass messages on through CallWindowProcA; 0 means
    // nothing was changed.
    WNDPROC previous = window->proc;
    window->proc = reinterpret_cast<WNDPROC>(value);
    return reinterpret_cast<LONG_PTR>(previous);
}

// Calls the given procedure directly, without looking up the window, so a subclass can reach the
// old procedure and not itself. It does not count towards proc_depth or notify the observer.
LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    return proc != nullptr ? proc(hwnd, message, wparam, lparam) : 0;
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    Window* window = find_window(hwnd);
    if (window == nullptr) return 0;
    switch (message) {
    // Must be nonzero, or CreateWindowExA would destroy the new window.
    case WM_NCCREATE: return TRUE;
    case WM_NCACTIVATE:
        paint_activation_border(*window, wparam != FALSE);
        return TRUE;
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_ACTIVATE:
        // The high word is nonzero for a minimized window, which should not take the focus.
        if (LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0) SetFocus(hwnd);
        return 0;
    case WM_SYSKEYDOWN:
        // Alt+F4 (the context bit says Alt is down) closes the top-level window.
        if (wparam == VK_F4 && (lparam & kAltDownBit) != 0) {
            PostMessageA(top_level_of(window)->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of the command are for the system's own use and are masked off: 0xF063
        // becomes 0xF060, which is SC_CLOSE.
        if ((wparam & 0xFFF0) == SC_CLOSE) SendMessageA(hwnd, WM_CLOSE, 0, 0);
        return 0;
    case WM_NCLBUTTONDOWN:
        if (wparam == HTCAPTION) begin_move(*window);
        return 0;
    case WM_SETTEXT:
        window->text = lparam != 0 ? reinterpret_cast<const char*>(lparam) : "";
        if (window->gtk_window != nullptr) {
            gtk_window_set_title(GTK_WINDOW(window->gtk_window), displayable(window->text).c_str());
        }
        return TRUE;
    case WM_GETTEXT: return copy_text(window->text, wparam, lparam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window->text.size());
    case WM_ERASEBKGND: {
        // Returning 0 reports that nothing was erased, which keeps the erase pending.
        if (window->background == nullptr) return 0;
        RECT client{};
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wparam), &client, window->background);
        return 1;
    }
    case WM_NCPAINT: paint_default_frame(*window); return 0;
    case WM_PAINT: {
        PAINTSTRUCT paint{};
        // Beginning and ending the paint validates the window though nothing is drawn; otherwise
        // GetMessageA would keep returning WM_PAINT for it.
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: return default_control_colour(message, reinterpret_cast<HDC>(wparam));
    case WM_GETFONT: return reinterpret_cast<LRESULT>(window->font);
    default: return 0;
    }
}
