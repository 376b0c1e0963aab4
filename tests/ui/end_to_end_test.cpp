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
#include <sstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "tests/test_files.h"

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

// Xvfb picks a free display itself and writes its number to the pipe.
struct XServer {
    pid_t pid = -1;
    std::string display;
};

XServer start_x_server() {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    XServer server;
    server.pid = ::fork();
    if (server.pid == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        int null_fd = ::open("/dev/null", O_WRONLY);
        ::dup2(null_fd, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-noreset", "-nolisten",
                 "tcp", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    // The number ends with a line feed; read up to it, however the bytes arrive.
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    char byte = 0;
    while (::poll(&ready, 1, 10000) == 1 && ::read(fds[0], &byte, 1) == 1 && byte != '\n') number += byte;
    ::close(fds[0]);
    if (byte != '\n' || number.empty()) return server;
    // Then wait until clients really get in.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (std::system(("xdpyinfo -display :" + number + " >/dev/null 2>&1").c_str()) == 0) {
            server.display = ":" + number;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return server;
}

pid_t start_program(const std::string& display) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("DISPLAY", display.c_str(), 1);
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        ::setenv("NO_AT_BRIDGE", "1", 1);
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
        program_ = start_program(server_.display);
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

    XServer server_;
    pid_t program_ = -1;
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

}  // namespace
