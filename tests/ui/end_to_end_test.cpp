// A whole run as a user makes it: the built program on an X server of its own,
// typed into and clicked with xdotool, its files then checked on disk.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/test_files.h"

// After GoogleTest, whose names Xlib's macros would replace.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>

namespace fs = std::filesystem;

namespace {

std::string output_of(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char chunk[256];
        std::size_t count;
        while ((count = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) output.append(chunk, count);
        ::pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == ' ')) output.pop_back();
    return output;
}

void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// A server of the test's own that says where it listens in one line written
// to a descriptor named on its command line: `command` has "{fd}" where the
// descriptor's number goes. Its pid, and the line, empty when no whole line
// came within 10 s. What the server logs is dropped.
struct Server {
    pid_t pid = -1;
    std::string line;
};

Server start_server(std::vector<std::string> command) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    for (std::string& word : command) {
        if (const auto at = word.find("{fd}"); at != std::string::npos) word.replace(at, 4, std::to_string(fds[1]));
    }
    Server server;
    server.pid = ::fork();
    if (server.pid == 0) {
        ::close(fds[0]);
        int null_fd = ::open("/dev/null", O_WRONLY);
        ::dup2(null_fd, 1);
        ::dup2(null_fd, 2);
        std::vector<char*> arguments;
        for (std::string& word : command) arguments.push_back(word.data());
        arguments.push_back(nullptr);
        ::execvp(arguments[0], arguments.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // Up to the line feed, however the bytes arrive.
    pollfd ready{fds[0], POLLIN, 0};
    char byte = 0;
    while (::poll(&ready, 1, 10000) == 1 && ::read(fds[0], &byte, 1) == 1 && byte != '\n') server.line += byte;
    ::close(fds[0]);
    if (byte != '\n') server.line.clear();
    return server;
}

// Xvfb picks a free display itself and writes its number.
struct XServer {
    pid_t pid = -1;
    std::string display;
};

XServer start_x_server() {
    const Server started = start_server(
        {"Xvfb", "-displayfd", "{fd}", "-screen", "0", "1024x768x24", "-noreset", "-nolisten", "tcp"});
    XServer server{started.pid, ""};
    if (started.line.empty()) return server;
    // Then wait until clients really get in.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (std::system(("xdpyinfo -display :" + started.line + " >/dev/null 2>&1").c_str()) == 0) {
            server.display = ":" + started.line;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return server;
}

// A D-Bus session of the test's own, on which the accessibility bus starts
// when the program asks for it; its line is the session's address.
Server start_session_bus() {
    return start_server({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address={fd}"});
}

// With a bus address the program's accessibility bridge is on, on that bus,
// so a screen reader's view of it can be read; without, it is off as in the
// other window tests.
pid_t start_program(const std::string& display, const std::string& bus_address = "") {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        if (bus_address.empty()) {
            ::setenv("NO_AT_BRIDGE", "1", 1);
        } else {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_address.c_str(), 1);
            ::unsetenv("NO_AT_BRIDGE");
        }
        ::execl(TESSALINE_PROGRAM, TESSALINE_PROGRAM, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// The exit status, or -1 when the process is still running after the wait.
int wait_for_exit(pid_t pid, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

std::string find_window(const std::string& title) {
    return output_of("timeout 20 xdotool search --sync --onlyvisible --name '^" + title + "$' | head -n 1");
}

struct Origin {
    int x = 0, y = 0;
};

// The window's top-left corner on the screen; client coordinates are one more.
Origin window_origin(const std::string& window) {
    std::istringstream lines(output_of("xdotool getwindowgeometry --shell " + window));
    Origin origin;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("X=", 0) == 0) origin.x = std::stoi(line.substr(2));
        if (line.rfind("Y=", 0) == 0) origin.y = std::stoi(line.substr(2));
    }
    return origin;
}

// ---- Looking at the X server as the desktop does ----

using Clock = std::chrono::steady_clock;

// Checks `done` every 20 ms until it holds or `limit` passes.
template <typename Condition>
bool wait_until(Condition done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The pointer's image as the screen shows it, and its name where it has one
// (the arrow is "left_ptr", the I-beam "text").
struct Pointer {
    std::string name;
    std::vector<unsigned long> pixels;
    bool operator==(const Pointer&) const = default;
};

Pointer pointer_shown(Display* display) {
    Pointer pointer;
    if (XFixesCursorImage* image = XFixesGetCursorImage(display)) {
        pointer.name = image->name != nullptr ? image->name : "";
        pointer.pixels.assign(image->pixels, image->pixels + image->width * image->height);
        XFree(image);
    }
    return pointer;
}

// Sends the window manager's _NET_WM_PING to `window`; true when the
// program answers within `limit`.
bool answers_ping(Display* display, unsigned long window, std::chrono::milliseconds limit) {
    const ::Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    static long stamp = 1000;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    event.xclient.data.l[1] = ++stamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
    return wait_until(
        [&] {
            while (XPending(display) > 0) {
                XEvent reply;
                XNextEvent(display, &reply);
                if (reply.type == ClientMessage && reply.xclient.data.l[0] == static_cast<long>(ping) &&
                    reply.xclient.data.l[1] == stamp) {
                    return true;
                }
            }
            return false;
        },
        limit);
}

unsigned long screen_pixel(Display* display, int x, int y) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
}

// A rectangle of the screen, as its pixels.
std::vector<unsigned long> screen_pixels(Display* display, int x, int y, int width, int height) {
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) pixels.push_back(XGetPixel(image, column, row));
    }
    XDestroyImage(image);
    return pixels;
}

// Another program's window laid over ours and taken away again, as a person
// moving a window across it does; the window manager is bypassed so it lands
// where it is put.
void cover_and_uncover(Display* display, int x, int y) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFF0000;
    const ::Window cover = XCreateWindow(display, DefaultRootWindow(display), x, y, 200, 100, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, cover);
    XSync(display, False);
    wait_until([&] { return screen_pixel(display, x + 10, y + 10) == 0xFF0000; }, std::chrono::seconds(5));
    XDestroyWindow(display, cover);
    XSync(display, False);
}

class end_to_end : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = start_x_server();
        ASSERT_FALSE(server_.display.empty()) << "Xvfb did not start";
        ::setenv("DISPLAY", server_.display.c_str(), 1);
    }
    void TearDown() override {
        if (program_ > 0 && wait_for_exit(program_, std::chrono::seconds(0)) == -1) {
            ::kill(program_, SIGKILL);
            ::waitpid(program_, nullptr, 0);
        }
        stop_window_manager();
        if (bus_.pid > 0) {
            ::kill(bus_.pid, SIGTERM);
            ::waitpid(bus_.pid, nullptr, 0);
        }
        ::kill(server_.pid, SIGTERM);
        ::waitpid(server_.pid, nullptr, 0);
    }

    void click_client(int x, int y) {
        run("xdotool mousemove --sync " + std::to_string(origin_.x + 1 + x) + " " +
            std::to_string(origin_.y + 1 + y) + " click 1");
    }
    void type_into_field(int x, int y, const std::string& text) {
        click_client(x, y);
        run("xdotool type --delay 5 '" + text + "'");
    }
    // Starts the program and gives its window the keyboard, as a desktop
    // would; the window's id, empty when it did not appear.
    std::string open_window() {
        program_ = start_program(server_.display, bus_.line);
        const std::string window = find_window("Tessaline");
        if (window.empty()) return window;
        origin_ = window_origin(window);
        run("xdotool windowfocus --sync " + window);
        return window;
    }
    void fill_form(const std::string& mask, const std::string& search, const std::string& replace) {
        type_into_field(20, 57, folder_.path().string());
        type_into_field(620, 57, mask);
        type_into_field(40, 150, search);
        type_into_field(40, 350, replace);
    }
    // The x button; the program ends with status 0.
    void close_program() {
        click_client(687, 11);
        EXPECT_EQ(wait_for_exit(program_, std::chrono::seconds(10)), 0);
        program_ = -1;
    }

    // Openbox, which pings windows and draws nothing over ours; true once it
    // has taken over the screen.
    bool start_window_manager() {
        window_manager_ = ::fork();
        if (window_manager_ == 0) {
            int null_fd = ::open("/dev/null", O_WRONLY);
            ::dup2(null_fd, 1);
            ::dup2(null_fd, 2);
            ::execlp("openbox", "openbox", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return wait_until([] { return std::system("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window") == 0; },
                          std::chrono::seconds(20));
    }
    void stop_window_manager() {
        if (window_manager_ <= 0) return;
        ::kill(window_manager_, SIGTERM);
        ::waitpid(window_manager_, nullptr, 0);
        window_manager_ = -1;
    }
    // A point of the client area on the screen.
    int screen_x(int x) const { return origin_.x + 1 + x; }
    int screen_y(int y) const { return origin_.y + 1 + y; }
    void move_pointer_to(int x, int y) {
        run("xdotool mousemove --sync " + std::to_string(screen_x(x)) + " " + std::to_string(screen_y(y)));
    }

    // The lines of text a screen reader reads in the program's window `title`,
    // through the bus of start_session_bus; empty when it finds no such window.
    std::string text_read_out(const std::string& title) const {
        return output_of("DBUS_SESSION_BUS_ADDRESS='" + bus_.line + "' /usr/bin/python3 " TESSALINE_WINDOW_TEXT
                         " " + fs::path(TESSALINE_PROGRAM).filename().string() + " '" + title + "'");
    }

    XServer server_;
    Server bus_;
    pid_t program_ = -1;
    pid_t window_manager_ = -1;
    Origin origin_;
    TempFolder folder_;
};

TEST_F(end_to_end, typed_form_runs_reports_and_closes) {
    write_file(folder_ / "a.txt", "say hello\n");
    write_file(folder_ / "sub" / "b.txt", "hello Hello\n");
    write_file(folder_ / "notes.md", "hello\n");
    write_file(folder_ / ".hidden" / "c.txt", "hello\n");

    ASSERT_FALSE(open_window().empty()) << "the main window did not appear on " << server_.display;
    fill_form("*.txt", "hello", "bye");
    click_client(375, 502);

    const std::string report = find_window("OPERATION COMPLETED");
    ASSERT_FALSE(report.empty()) << "no report box";
    run("xdotool windowfocus --sync " + report + " key Return");

    EXPECT_EQ(read_file(folder_ / "a.txt"), "say bye\n");
    EXPECT_EQ(read_file(folder_ / "sub" / "b.txt"), "bye bye\n");  // case-folded by default
    EXPECT_EQ(read_file(folder_ / "notes.md"), "hello\n");
    EXPECT_EQ(read_file(folder_ / ".hidden" / "c.txt"), "hello\n");
    close_program();
}

// Closing the report leaves the focus on the main window itself, as Windows'
// activation does, so Space and Enter no longer press F I N D a second time.
TEST_F(end_to_end, keys_after_the_report_do_not_run_again) {
    write_file(folder_ / "a.txt", "say hello\n");

    const std::string window = open_window();
    ASSERT_FALSE(window.empty()) << "the main window did not appear on " << server_.display;
    fill_form("*.txt", "hello", "X");
    click_client(364, 79);  // Insert before
    click_client(375, 502);

    const std::string report = find_window("OPERATION COMPLETED");
    ASSERT_FALSE(report.empty()) << "no report box";
    run("xdotool windowfocus --sync " + report + " key Return");
    run("timeout 10 sh -c 'while xdotool search --onlyvisible --name \"^OPERATION COMPLETED$\" >/dev/null;"
        " do sleep 0.1; done'");
    run("xdotool windowfocus --sync " + window + " key space key Return");

    // The program takes its input in order: once the close click after the
    // keys has ended it, the keys were handled, and a run they started would
    // have edited the file a second time.
    close_program();
    EXPECT_EQ(read_file(folder_ / "a.txt"), "say Xhello\n") << "the keys ran the form again";
}

// A run long enough to be seen working (40,000 files, several seconds): the
// pointer over the whole window is the busy one, the desktop's pings are
// answered and an uncovered window is drawn again meanwhile; Return, Space,
// a click on the button and text typed into a field during the run are all
// dropped, so the report stays up with the run's counts and every file holds
// the edit once.
TEST_F(end_to_end, a_long_run_shows_it_works_and_drops_the_input_given_meanwhile) {
    // The report's text is read as a screen reader reads it.
    if (std::system("command -v dbus-daemon >/dev/null && /usr/bin/python3 -c 'import pyatspi' 2>/dev/null") != 0) {
        GTEST_SKIP() << "needs dbus-daemon and python3-pyatspi (scripts/install-deps.sh test)";
    }
    bus_ = start_session_bus();
    ASSERT_FALSE(bus_.line.empty()) << "dbus-daemon did not start";
    ASSERT_TRUE(start_window_manager()) << "openbox did not start";
    constexpr int kFolders = 200;
    constexpr int kFilesPerFolder = 200;
    for (int folder = 0; folder < kFolders; ++folder) {
        const fs::path sub = folder_ / ("d" + std::to_string(folder));
        fs::create_directory(sub);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            std::ofstream(sub / ("f" + std::to_string(file) + ".txt"), std::ios::binary) << "alpha hello omega\n";
        }
    }
    Display* display = XOpenDisplay(server_.display.c_str());
    ASSERT_NE(display, nullptr);
    const std::string window = open_window();
    ASSERT_FALSE(window.empty()) << "the main window did not appear on " << server_.display;
    fill_form("*.txt", "hello", "X");
    click_client(364, 79);  // Insert before: a second run would show twice
    // The program sets the pointer once the motion reaches it: under load
    // that is after the move itself has arrived.
    move_pointer_to(40, 150);
    Pointer i_beam;
    wait_until([&] { return (i_beam = pointer_shown(display)).name == "text"; }, std::chrono::seconds(5));
    move_pointer_to(375, 502);
    Pointer arrow;
    wait_until([&] { return (arrow = pointer_shown(display)).name == "left_ptr"; }, std::chrono::seconds(5));
    ASSERT_EQ(i_beam.name, "text");
    ASSERT_EQ(arrow.name, "left_ptr");
    ASSERT_NE(i_beam, arrow);
    // Beyond the typed "X", where typing during the run would show.
    const auto replace_field = [&] { return screen_pixels(display, screen_x(30), screen_y(309), 300, 12); };
    const std::vector<unsigned long> replace_before = replace_field();
    const unsigned long covered_before = screen_pixel(display, screen_x(110), screen_y(210));

    run("xdotool click 1");  // F I N D and R E P L A C E
    // The busy pointer turns (its frames differ): it is neither of the others.
    const auto busy_shown = [&] {
        const Pointer shown = pointer_shown(display);
        return !shown.pixels.empty() && shown != arrow && shown != i_beam && shown.name != arrow.name &&
               shown.name != i_beam.name;
    };
    ASSERT_TRUE(wait_until(busy_shown, std::chrono::seconds(10))) << "no busy pointer over the button";
    EXPECT_TRUE(answers_ping(display, std::stoul(window), std::chrono::seconds(1))) << "no answer to a ping";
    cover_and_uncover(display, screen_x(100), screen_y(200));
    EXPECT_TRUE(wait_until([&] { return screen_pixel(display, screen_x(110), screen_y(210)) == covered_before; },
                           std::chrono::seconds(2)))
        << "the uncovered part was not drawn again";
    run("xdotool key Return key space click 1");  // the pointer is still over the button
    type_into_field(40, 350, "typed");
    EXPECT_TRUE(busy_shown()) << "no busy pointer over a field";
    ASSERT_TRUE(busy_shown()) << "the run ended before the checks; it needs more files";

    std::string report;
    ASSERT_TRUE(wait_until([&] { return !(report = output_of("xdotool search --onlyvisible --name "
                                                             "'^OPERATION COMPLETED$' | head -n 1")).empty(); },
                           std::chrono::seconds(120)))
        << "no report box";
    move_pointer_to(100, 30);
    EXPECT_TRUE(wait_until([&] { return pointer_shown(display) == arrow; }, std::chrono::seconds(5)))
        << "the pointer stays busy after the run";
    // Once a ping is answered, everything the program was sent before it has
    // been dispatched: whatever input was left would have reached the box.
    EXPECT_TRUE(answers_ping(display, std::stoul(window), std::chrono::seconds(5)));
    EXPECT_EQ(output_of("xdotool search --onlyvisible --name '^OPERATION COMPLETED$' | head -n 1"), report)
        << "the report was closed by input given during the run";
    const std::string files = std::to_string(kFolders * kFilesPerFolder);
    EXPECT_EQ(text_read_out("OPERATION COMPLETED"), "Files by mask:" + files + "\nFiles changed:" + files +
                                                        "\nErors I/O:0");
    run("xdotool windowfocus --sync " + report + " key Return");
    ASSERT_TRUE(wait_until([] { return output_of("xdotool search --onlyvisible --name "
                                                 "'^OPERATION COMPLETED$'").empty(); },
                           std::chrono::seconds(10)));
    EXPECT_EQ(replace_field(), replace_before) << "text typed during the run reached the field";
    int edited_once = 0;
    for (int folder = 0; folder < kFolders; ++folder) {
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const fs::path path = folder_ / ("d" + std::to_string(folder)) / ("f" + std::to_string(file) + ".txt");
            edited_once += read_file(path) == "alpha Xhello omega\n" ? 1 : 0;
        }
    }
    EXPECT_EQ(edited_once, kFolders * kFilesPerFolder);
    XCloseDisplay(display);
    close_program();
}

}  // namespace
