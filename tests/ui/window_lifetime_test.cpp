// The close button ends the program: the window is destroyed and the quit
// that ends the message loop is posted with code 0.
#include "main_window_fixture.h"

namespace {

using ui_test::main_window_test;

TEST_F(main_window_test, the_close_button_destroys_the_window_and_posts_quit_0) {
    win32gtk_test::clear_quit();
    ::SendMessageA(window_state.CloseButton, BM_CLICK, 0, 0);
    win32gtk_test::run_pending();
    int exit_code = -1;
    EXPECT_TRUE(win32gtk_test::quit_posted(&exit_code));
    EXPECT_EQ(exit_code, 0);
    EXPECT_FALSE(::IsWindow(window_state.main_window));
}

}  // namespace
