// What the desktop's screen readers are told of the controls. Buttons and
// scroll bars are drawing areas the layer paints itself, which GTK would
// report as unnamed "drawing area" objects, so they get accessible types of
// their own: a button has its role (push button, radio button, check box),
// its name, its checked state and a click action; a scroll bar its role,
// orientation and position. The scrolled window inside a multi-line edit
// reports its view only, not GTK's bars, which the layer never shows.
#include <gtk/gtk-a11y.h>

#include "layer.h"

namespace w32 {
namespace {

// This key sits on the widget, while the fallback name's key sits on the accessible object.
constexpr const char* kHandleKey = "win32gtk-accessible-hwnd";
constexpr const char* kFallbackNameKey = "win32gtk-accessible-text";

// Follows the accessible to its widget, to the HWND stored by new_button_area, and to the Window.
// A screen reader can hold the accessible longer than the widget lives, so the result may be null
// and callers must check it.
Window* control_of_accessible(AtkObject* object) {
    GtkWidget* widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(object));
    if (widget == nullptr) return nullptr;
    return find_window(static_cast<HWND>(g_object_get_data(G_OBJECT(widget), kHandleKey)));
}

// Drops the other style bits: a visible child radio button with the style 0x50010009 gives 9,
// BS_AUTORADIOBUTTON.
LONG button_type_of(const Window& control) { return static_cast<LONG>(control.style & BS_TYPEMASK); }

// Lists the same four types that role_of reports as radio buttons or check boxes. Keep the two in
// step, or a control's role and its checkable state will disagree.
bool is_choice(const Window& control) {
    LONG type = button_type_of(control);
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON || type == BS_CHECKBOX || type == BS_AUTOCHECKBOX;
}

AtkRole role_of(const Window& control) {
    switch (button_type_of(control)) {
    case BS_RADIOBUTTON:
    case BS_AUTORADIOBUTTON: return ATK_ROLE_RADIO_BUTTON;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX: return ATK_ROLE_CHECK_BOX;
    default: return ATK_ROLE_PUSH_BUTTON;
    }
}

}  // namespace
}  // namespace w32

// ---- The buttons' accessible type -------------------------------------------
// GObject's type macros want names outside any namespace.

struct W32ButtonAccessible {
    // Must stay the first member, because GObject treats a pointer to this struct as a pointer to
    // its parent. The type adds no fields; what it reports is looked up through the widget.
    GtkWidgetAccessible parent;
};
struct W32ButtonAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

static void w32_button_accessible_action_init(AtkActionIface* iface);
// Generates w32_button_accessible_get_type and the w32_button_accessible_parent_class pointer used
// below, and expects functions named w32_button_accessible_init and
// w32_button_accessible_class_init.
G_DEFINE_TYPE_WITH_CODE(W32ButtonAccessible, w32_button_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, w32_button_accessible_action_init))

static AtkRole w32_button_accessible_get_role(AtkObject* object) {
    w32::Window* control = w32::control_of_accessible(object);
    return control != nullptr ? w32::role_of(*control) : ATK_ROLE_PUSH_BUTTON;
}

// The annotated name, else the button's own text, as a Windows button is named.
static const gchar* w32_button_accessible_get_name(AtkObject* object) {
    // Asks the parent class first, which returns the name given through set_accessible_name. An
    // empty name counts as none.
    const gchar* name = ATK_OBJECT_CLASS(w32_button_accessible_parent_class)->get_name(object);
    if (name != nullptr && *name != '\0') return name;
    w32::Window* control = w32::control_of_accessible(object);
    if (control == nullptr) return name;
    gchar* text = g_strdup(w32::displayable(control->text).c_str());
    // The caller does not free the returned name, so the accessible object owns the copy. The next
    // call replaces and frees it, which means an earlier pointer is valid only until then; in
    // exchange, a changed button text is picked up each time.
    g_object_set_data_full(G_OBJECT(object), w32::kFallbackNameKey, text, g_free);
    return text;
}

static AtkStateSet* w32_button_accessible_ref_state_set(AtkObject* object) {
    // The parent's set comes with a reference that passes on to the caller. It already holds the
    // general widget states, so the code below only adds to it.
    AtkStateSet* states = ATK_OBJECT_CLASS(w32_button_accessible_parent_class)->ref_state_set(object);
    w32::Window* control = w32::control_of_accessible(object);
    if (control == nullptr) return states;
    if (w32::is_choice(*control)) {
        atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
        if (control->state.check == BST_CHECKED) atk_state_set_add_state(states, ATK_STATE_CHECKED);
        if (control->state.check == BST_INDETERMINATE) atk_state_set_add_state(states, ATK_STATE_INDETERMINATE);
    }
    // Outside the test above, since a push button can be held down as well.
    if (control->state.pushed) atk_state_set_add_state(states, ATK_STATE_PRESSED);
    return states;
}

static void w32_button_accessible_class_init(W32ButtonAccessibleClass* klass) {
    AtkObjectClass* object_class = ATK_OBJECT_CLASS(klass);
    object_class->get_role = w32_button_accessible_get_role;
    object_class->get_name = w32_button_accessible_get_name;
    object_class->ref_state_set = w32_button_accessible_ref_state_set;
}

static void w32_button_accessible_init(W32ButtonAccessible*) {}

static gint w32_button_accessible_n_actions(AtkAction*) { return 1; }

static const gchar* w32_button_accessible_action_name(AtkAction*, gint index) {
    return index == 0 ? "click" : nullptr;
}

// Posted, as a click through the window's own queue: the command it starts
// (a dialog, a run) is not run inside the screen reader's request.
static gboolean w32_button_accessible_do_action(AtkAction* action, gint index) {
    w32::Window* control = w32::control_of_accessible(ATK_OBJECT(action));
    // Index 0 is the one action there is. A button whose window is gone refuses the request
    // instead of posting to a dead handle.
    if (index != 0 || control == nullptr) return FALSE;
    PostMessageA(control->handle, BM_CLICK, 0, 0);
    // Tells the screen reader that the click was queued, not that the command has run.
    return TRUE;
}

static void w32_button_accessible_action_init(AtkActionIface* iface) {
    iface->get_n_actions = w32_button_accessible_n_actions;
    // This slot names the action, not the button; the button's name comes from the slot of the
    // same name in AtkObjectClass.
    iface->get_name = w32_button_accessible_action_name;
    iface->do_action = w32_button_accessible_do_action;
}


// ---- The scroll bars' accessible type ---------------------------------------

struct W32ScrollBarAccessible {
    GtkWidgetAccessible parent;
};
struct W32ScrollBarAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

static void w32_scroll_bar_accessible_value_init(AtkValueIface* iface);
G_DEFINE_TYPE_WITH_CODE(W32ScrollBarAccessible, w32_scroll_bar_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, w32_scroll_bar_accessible_value_init))

namespace w32 {
namespace {

constexpr const char* kAdjustmentKey = "win32gtk-accessible-adjustment";
constexpr const char* kVerticalKey = "win32gtk-accessible-vertical";

GtkWidget* widget_of(AtkObject* object) { return gtk_accessible_get_widget(GTK_ACCESSIBLE(object)); }

// Null when the widget is gone, in which case the value reads as 0 and the range as 0 to 0.
GtkAdjustment* adjustment_of(AtkObject* object) {
    GtkWidget* widget = widget_of(object);
    return widget != nullptr ? static_cast<GtkAdjustment*>(g_object_get_data(G_OBJECT(widget), kAdjustmentKey))
                             : nullptr;
}

// The key works as a flag: any non-null pointer means vertical. A bar whose widget is gone
// therefore reads as horizontal.
bool is_vertical(AtkObject* object) {
    GtkWidget* widget = widget_of(object);
    return widget != nullptr && g_object_get_data(G_OBJECT(widget), kVerticalKey) != nullptr;
}

}  // namespace
}  // namespace w32

static AtkRole w32_scroll_bar_accessible_get_role(AtkObject*) { return ATK_ROLE_SCROLL_BAR; }

static AtkStateSet* w32_scroll_bar_accessible_ref_state_set(AtkObject* object) {
    AtkStateSet* states = ATK_OBJECT_CLASS(w32_scroll_bar_accessible_parent_class)->ref_state_set(object);
    atk_state_set_add_state(states, w32::is_vertical(object) ? ATK_STATE_VERTICAL : ATK_STATE_HORIZONTAL);
    return states;
}

static void w32_scroll_bar_accessible_class_init(W32ScrollBarAccessibleClass* klass) {
    AtkObjectClass* object_class = ATK_OBJECT_CLASS(klass);
    object_class->get_role = w32_scroll_bar_accessible_get_role;
    object_class->ref_state_set = w32_scroll_bar_accessible_ref_state_set;
}

static void w32_scroll_bar_accessible_init(W32ScrollBarAccessible*) {}

static void w32_scroll_bar_accessible_value_and_text(AtkValue* value, gdouble* current, gchar** text) {
    GtkAdjustment* adjustment = w32::adjustment_of(ATK_OBJECT(value));
    // Either output pointer may be null if the caller does not want that part. No text is offered,
    // so the number stands alone.
    if (current != nullptr) *current = adjustment != nullptr ? gtk_adjustment_get_value(adjustment) : 0;
    if (text != nullptr) *text = nullptr;
}

// From the top (or left) to where the last page starts.
static AtkRange* w32_scroll_bar_accessible_range(AtkValue* value) {
    GtkAdjustment* adjustment = w32::adjustment_of(ATK_OBJECT(value));
    if (adjustment == nullptr) return atk_range_new(0, 0, nullptr);
    double lower = gtk_adjustment_get_lower(adjustment);
    // With lower 0, upper 500 and a page of 120 the highest position is 380. If the content is
    // shorter than the page, say upper 80, this gives -40, and the return below raises it to
    // lower, leaving an empty range.
    double highest = gtk_adjustment_get_upper(adjustment) - gtk_adjustment_get_page_size(adjustment);
    return atk_range_new(lower, highest > lower ? highest : lower, nullptr);
}

// Only the reading slots are filled, so this interface reports the position but does not move the
// bar.
static void w32_scroll_bar_accessible_value_init(AtkValueIface* iface) {
    iface->get_value_and_text = w32_scroll_bar_accessible_value_and_text;
    iface->get_range = w32_scroll_bar_accessible_range;
}

// ---- A scrolled window that reports its child alone ----------------------------

struct W32PlainScrolledWindowAccessible {
    GtkScrolledWindowAccessible parent;
};
struct W32PlainScrolledWindowAccessibleClass {
    GtkScrolledWindowAccessibleClass parent_class;
};
G_DEFINE_TYPE(W32PlainScrolledWindowAccessible, w32_plain_scrolled_window_accessible,
              GTK_TYPE_SCROLLED_WINDOW_ACCESSIBLE)

// A plain container's accessible lists the children GTK's container lists,
// which leaves out the scrolled window's own bars.
static AtkObjectClass* container_accessible_class() {
    // Peeking takes no reference and finds only a class that already exists. It does here, because
    // the callers hold an instance of a type derived from it.
    return ATK_OBJECT_CLASS(g_type_class_peek(GTK_TYPE_CONTAINER_ACCESSIBLE));
}

// Skips the direct parent, GTK's scrolled window accessible, which would count the bars. This and
// ref_child must be overridden together, or the count and the valid indexes would not match.
static gint w32_plain_scrolled_window_accessible_n_children(AtkObject* object) {
    return container_accessible_class()->get_n_children(object);
}

static AtkObject* w32_plain_scrolled_window_accessible_ref_child(AtkObject* object, gint index) {
    return container_accessible_class()->ref_child(object, index);
}

static void w32_plain_scrolled_window_accessible_class_init(W32PlainScrolledWindowAccessibleClass* klass) {
    AtkObjectClass* object_class = ATK_OBJECT_CLASS(klass);
    object_class->get_n_children = w32_plain_scrolled_window_accessible_n_children;
    object_class->ref_child = w32_plain_scrolled_window_accessible_ref_child;
}

static void w32_plain_scrolled_window_accessible_init(W32PlainScrolledWindowAccessible*) {}


namespace w32 {
namespace {

// A widget type of its own, as `parent` but reported through `accessible`.
GType reported_as(GType parent, const char* name, GType accessible) {
    // Type names are unique in the process, so a second registration would fail. The match is by
    // name alone and ignores the other two arguments: a name must always be used with the same
    // parent and accessible type.
    if (GType known = g_type_from_name(name)) return known;
    GTypeQuery query{};
    g_type_query(parent, &query);
    GTypeInfo info{};
    // The new type adds no fields, so it takes its parent's sizes; GObject rejects a type smaller
    // than its parent.
    info.class_size = static_cast<guint16>(query.class_size);
    info.instance_size = static_cast<guint16>(query.instance_size);
    // The lambda must not capture, since GObject stores a plain function pointer. The accessible
    // type travels through class_data instead, as a GType cast to a pointer. GTK requires it to
    // derive from the accessible type the parent widget uses.
    info.class_init = [](gpointer klass, gpointer data) {
        gtk_widget_class_set_accessible_type(GTK_WIDGET_CLASS(klass), reinterpret_cast<GType>(data));
    };
    info.class_data = reinterpret_cast<gconstpointer>(accessible);
    return g_type_register_static(parent, name, &info, GTypeFlags{});
}

}  // namespace

GtkWidget* new_button_area(HWND control) {
    GType type = reported_as(GTK_TYPE_DRAWING_AREA, "W32ButtonArea", w32_button_accessible_get_type());
    GtkWidget* area = GTK_WIDGET(g_object_new(type, nullptr));
    // Stores the handle rather than a Window pointer, so each query looks the control up afresh
    // with find_window.
    g_object_set_data(G_OBJECT(area), kHandleKey, control);
    return area;
}

GtkWidget* new_scroll_bar_area(GtkAdjustment* adjustment, bool vertical) {
    GType type = reported_as(GTK_TYPE_DRAWING_AREA, "W32ScrollBarArea", w32_scroll_bar_accessible_get_type());
    GtkWidget* area = GTK_WIDGET(g_object_new(type, nullptr));
    // A plain pointer without a reference: the adjustment must live as long as the area can be
    // queried.
    g_object_set_data(G_OBJECT(area), kAdjustmentKey, adjustment);
    // The area itself serves as the non-null marker that is_vertical looks for; its value is not
    // used.
    g_object_set_data(G_OBJECT(area), kVerticalKey, vertical ? area : nullptr);
    return area;
}

GtkWidget* new_plain_scrolled_window() {
    GType type = reported_as(GTK_TYPE_SCROLLED_WINDOW, "W32PlainScrolledWindow",
                             w32_plain_scrolled_window_accessible_get_type());
    // Null adjustments make GTK create its own, and the last nullptr ends the property list.
    return GTK_WIDGET(g_object_new(type, "hadjustment", nullptr, "vadjustment", nullptr, nullptr));
}

// Call this after control.state.check has been updated, because the announced value is read from
// there. Push buttons and controls without a widget are skipped.
void notify_check_changed(Window& control) {
    if (!is_choice(control) || control.widget == nullptr) return;
    atk_object_notify_state_change(gtk_widget_get_accessible(control.widget), ATK_STATE_CHECKED,
                                   control.state.check == BST_CHECKED);
}

// Names the widget that input_widget returns, or does nothing if there is none. On a button, an
// empty string brings back the button's own text, since w32_button_accessible_get_name treats it
// as no name.
void set_accessible_name(Window& control, const char* utf8) {
    GtkWidget* widget = input_widget(control);
    if (widget != nullptr) atk_object_set_name(gtk_widget_get_accessible(widget), utf8);
}

}  // namespace w32
