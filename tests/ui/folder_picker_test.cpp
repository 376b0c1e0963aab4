// The browse button's folder dialog: it opens on the typed folder, shows each
// highlighted folder's path, fills PathEdit on confirmation and leaves it
// alone on cancel.
#include <filesystem>

#include "main_window_fixture.h"
#include "tests/test_files.h"

namespace fs = std::filesystem;

namespace {

using ui_test::main_window_test;
using ui_test::set_text;
using ui_test::text_of;

// Adds two real subfolders for the planned chooser to highlight.
class folder_picker : public main_window_test {
protected:
    void SetUp() override {
        main_window_test::SetUp();
        fs::create_directories(temp_ / "first");
        fs::create_directories(temp_ / "second");
        // Canonical, so the paths the chooser reports compare equal.
        folder_ = fs::canonical(temp_.path());
    }

    // The plan for the chooser must be set before this call, since the dialog runs during the
    // click or the pending work after it.
    void press_browse() {
        ::SendMessageA(window_state.BrowseButton, BM_CLICK, 0, 0);
        win32gtk_test::run_pending();
    }

    TempFolder temp_;
    fs::path folder_;
};

TEST_F(folder_picker, opens_on_the_typed_folder_shows_each_highlight_and_fills_the_path) {
    const std::string first = (folder_ / "first").string();
    const std::string second = (folder_ / "second").string();
    set_text(window_state.PathEdit, folder_.string());
    // The steps run in this order, so "second" is the folder highlighted when the dialog is
    // accepted and the one PathEdit must receive.
    win32gtk_test::plan_folder_chooser(
        {win32gtk_test::highlight(first), win32gtk_test::highlight(second), win32gtk_test::accept()});
    press_browse();

    const auto& chooser = win32gtk_test::last_folder_chooser();
    ASSERT_TRUE(chooser.shown);
    EXPECT_EQ(chooser.script_failure, "");
    EXPECT_EQ(chooser.owner, window_state.main_window);
    EXPECT_EQ(chooser.title, "P L E A S E   S E L E C T   F O L D E R :");
    EXPECT_TRUE(chooser.has_status_line);
    EXPECT_TRUE(chooser.initial_selection_sent);
    EXPECT_EQ(chooser.initial_selection, folder_.string());
    // Opening on the initial folder may add a status text of its own, so only the last two are
    // compared. Fewer than two would make the unsigned size() - 2 wrap round, hence the fatal
    // check.
    ASSERT_GE(chooser.status_texts.size(), 2u);
    EXPECT_EQ(chooser.status_texts[chooser.status_texts.size() - 2], first);
    EXPECT_EQ(chooser.status_texts.back(), second);
    EXPECT_EQ(chooser.status_line, second);
    EXPECT_TRUE(chooser.confirmed);
    EXPECT_EQ(text_of(window_state.PathEdit), second);
}

TEST_F(folder_picker, cancelling_leaves_the_typed_text) {
    const struct {
        const char* what;
        std::string typed;
    } cases[] = {
        {"an existing folder", folder_.string()},
        {"text that is no folder", "not a folder"},
        {"an empty field, which still sends an empty selection", ""},
    };
    for (const auto& c : cases) {
        set_text(window_state.PathEdit, c.typed);
        // Highlights a different folder before cancelling, so a highlight written straight into
        // PathEdit would show up as a changed text.
        win32gtk_test::plan_folder_chooser({win32gtk_test::highlight((folder_ / "first").string()),
                                            win32gtk_test::cancel()});
        press_browse();
        const auto& chooser = win32gtk_test::last_folder_chooser();
        EXPECT_TRUE(chooser.shown) << c.what;
        EXPECT_EQ(chooser.script_failure, "") << c.what;
        EXPECT_TRUE(chooser.initial_selection_sent) << c.what;
        // The typed text goes to the dialog unaltered, even when it is empty or names no folder.
        EXPECT_EQ(chooser.initial_selection, c.typed) << c.what;
        EXPECT_FALSE(chooser.confirmed) << c.what;
        EXPECT_EQ(text_of(window_state.PathEdit), c.typed) << c.what;
    }
}

}  // namespace
