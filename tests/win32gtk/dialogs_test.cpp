// Message boxes and the folder chooser, answered through the test support.
#include <shlobj.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "test_window.h"
#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

// A modal box does not return until it is closed, so each test arranges the answer before opening
// one and afterwards reads what was shown from the support's records. SetUp shows the owner
// window, has message boxes answered with IDOK and empties their record. For the folder chooser,
// browse_info hooks in browse_callback, which sends initial_path as the first selection and copies
// highlighted folders to the status line. initial_path is shared with that callback and must be
// set before the chooser opens.
class dialogs : public window_test {
protected:
    void SetUp() override {
        window_test::SetUp();
        window = create_test_window(100, 100, 120, 80);
        ::ShowWindow(window, SW_SHOW);
        ASSERT_TRUE(wait_until_on_screen(window));
        win32gtk_test::answer_message_boxes(IDOK);
        win32gtk_test::clear_message_boxes();
    }
};

TEST_F(dialogs, message_boxes_show_caption_text_and_icon_and_return_ok) {
    const struct {
        UINT type;
        const char* icon;
    } cases[] = {
        {MB_OK | MB_ICONWARNING, "warning"},
        {MB_OK | MB_ICONINFORMATION, "information"},
        {MB_OK, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(::MessageBoxA(window, "Files by mask: 3", "Error!", c.type), IDOK);
        // Stops the test here, since back() on an empty list is undefined.
        ASSERT_FALSE(win32gtk_test::message_boxes().empty());
        // The record is not emptied between the cases, so the box just closed is the last entry.
        const auto& shown = win32gtk_test::message_boxes().back();
        EXPECT_EQ(shown.caption, "Error!");
        EXPECT_EQ(shown.text, "Files by mask: 3");
        EXPECT_EQ(shown.icon, c.icon);
        EXPECT_EQ(shown.owner, window);
    }
}

TEST_F(dialogs, posted_messages_arrive_while_a_message_box_is_open) {
    ::PostMessageA(window, WM_USER + 5, 0, 0);
    // Posting only queues the message, so clearing the record here does not lose it.
    recorded_messages.clear();
    ::MessageBoxA(window, "text", "caption", MB_OK);
    // The test runs no message loop of its own between posting and this check, so the delivery
    // must have come from the loop inside the open box.
    ASSERT_EQ(messages_of(WM_USER + 5).size(), 1u);
}

// Two sibling folders, one to open on and one to move to. base is constructed before the
// constructor's body runs, so the folders can be made inside it.
struct FolderTree {
    FolderTree() {
        fs::create_directories(base / "first");
        fs::create_directories(base / "second");
    }
    std::string path(const char* name) const { return (base / name).string(); }
    TempFolder base;
};

// A global because the callback is a plain function and browse_info passes 0 as its user data. The
// text must stay unchanged while the chooser may still read it.
std::string initial_path;

int CALLBACK browse_callback(HWND dialog, UINT message, LPARAM lparam, LPARAM) {
    // The selection can be set once the dialog reports that it is ready. TRUE says that the
    // parameter is a path string and not an item list.
    if (message == BFFM_INITIALIZED) {
        ::SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(initial_path.c_str()));
    } else if (message == BFFM_SELCHANGED) {
        char path[MAX_PATH];
        // Items that have no file system path make this fail, and the status line then keeps its
        // text.
        if (::SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(lparam), path)) {
            ::SendMessageA(dialog, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
        }
    }
    return 0;
}

// The structure keeps the pointer to display_name, so the caller's buffer needs MAX_PATH
// characters and must outlive the chooser.
BROWSEINFOA browse_info(HWND owner, char* display_name) {
    return {owner, nullptr, display_name, "P L E A S E   S E L E C T", BIF_DONTGOBELOWDOMAIN | BIF_STATUSTEXT,
            browse_callback, 0, 0};
}

TEST_F(dialogs, folder_chooser_opens_on_the_given_folder_follows_the_highlight_and_cancels) {
    FolderTree tree;
    initial_path = tree.path("first");
    win32gtk_test::plan_folder_chooser({win32gtk_test::highlight(tree.path("second")), win32gtk_test::cancel()});
    // A marker text: finding it again at the end shows that cancelling does not write to the
    // buffer.
    char display_name[MAX_PATH] = "unchanged";
    BROWSEINFOA info = browse_info(window, display_name);
    EXPECT_EQ(::SHBrowseForFolderA(&info), nullptr);
    const auto& chooser = win32gtk_test::last_folder_chooser();
    EXPECT_EQ(chooser.script_failure, "");
    EXPECT_EQ(chooser.title, "P L E A S E   S E L E C T");
    EXPECT_TRUE(chooser.has_status_line);
    EXPECT_EQ(chooser.initial_selection, tree.path("first"));
    // Before the folder has loaded the highlight may be on no item yet.
    EXPECT_NE(std::find(chooser.selections.begin(), chooser.selections.end(), tree.path("first")),
              chooser.selections.end());
    // Guards the back() below, which needs at least one selection.
    ASSERT_FALSE(chooser.selections.empty());
    EXPECT_EQ(chooser.selections.back(), tree.path("second"));
    EXPECT_EQ(chooser.status_line, tree.path("second"));
    EXPECT_FALSE(chooser.confirmed);
    EXPECT_STREQ(display_name, "unchanged");
}

TEST_F(dialogs, a_confirmed_folder_comes_back_as_an_item_with_its_path_and_name) {
    FolderTree tree;
    initial_path = "";
    win32gtk_test::plan_folder_chooser({win32gtk_test::highlight(tree.path("second")), win32gtk_test::accept()});
    char display_name[MAX_PATH] = {};
    BROWSEINFOA info = browse_info(window, display_name);
    // The returned item list belongs to the caller, who frees it with CoTaskMemFree.
    PIDLIST_ABSOLUTE item = ::SHBrowseForFolderA(&info);
    EXPECT_EQ(win32gtk_test::last_folder_chooser().script_failure, "");
    ASSERT_NE(item, nullptr);
    char path[MAX_PATH];
    EXPECT_TRUE(::SHGetPathFromIDListA(item, path));
    EXPECT_EQ(std::string(path), tree.path("second"));
    EXPECT_STREQ(display_name, "second");
    EXPECT_TRUE(win32gtk_test::last_folder_chooser().initial_selection_sent);
    EXPECT_EQ(win32gtk_test::last_folder_chooser().initial_selection, "");
    ::CoTaskMemFree(item);
    // path still holds the second folder here, so the check after this one shows that a failed
    // call overwrites the buffer too.
    EXPECT_FALSE(::SHGetPathFromIDListA(nullptr, path));
    EXPECT_STREQ(path, "");
}

}  // namespace
