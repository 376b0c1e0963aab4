// Black-box runs of bench/run_batch on a fixture tree: what it prints, how it
// exits, and every file's bytes afterwards.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <map>
#include <string>

#include "tests/temp_tree.h"

namespace {

using Files = std::map<std::string, std::string>;

// The mask *.txt is expected to count three of these: top.txt, empty.txt and sub/deep/x.txt.
// notes.md fails the mask, and .git/y.txt matches it but must stay uncounted and unedited.
const Files kFixture = {
    {"top.txt", "one abc\r\ntwo ABC\r\n"},
    {"empty.txt", ""},
    {"sub/deep/x.txt", "abc"},
    {"sub/notes.md", "abc"},
    {".git/y.txt", "abc"},
};

// Takes the files by value, so the shared fixture stays as it is while the copy gets the changed
// bytes.
Files with(Files files, const Files& changes) {
    for (const auto& [name, bytes] : changes) {
        files[name] = bytes;
    }
    return files;
}

// exit_code is -1 when the command did not end by a normal exit, for instance when a signal ended
// it, so it can't be mistaken for one of the expected codes 0, 1 and 2.
struct Result {
    int exit_code;
    std::string out;
    std::string err;
};

struct Harness {
    TempTree patterns;  // kept outside the tree the run works on
    TempTree tree;

    Harness() {
        for (const auto& [name, bytes] : kFixture) {
            tree.write(name, bytes);
        }
    }

    // Returns the full path, ready to be put on the command line.
    std::string pattern_file(const std::string& name, const std::string& bytes) {
        patterns.write(name, bytes);
        return patterns.at(name).string();
    }

    // The arguments go through the shell as they are, so callers put single quotes around paths
    // and masks; otherwise the shell itself would expand a mask such as *.txt. Both output streams
    // land in the patterns folder, away from the files being edited. The shell creates them before
    // the program starts, so they can be read even when nothing was printed.
    Result run(const std::string& arguments) {
        const std::string command = std::string("'") + RUN_BATCH_PATH + "' " + arguments + " >'" +
                                    patterns.at("out").string() + "' 2>'" +
                                    patterns.at("err").string() + "'";
        const int status = std::system(command.c_str());
        return Result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, patterns.read("out"),
                      patterns.read("err")};
    }

    // Looks at the listed names alone, so callers pass the whole fixture, with changes merged in,
    // to prove that the other files kept their bytes.
    void expect_tree(const Files& expected) {
        for (const auto& [name, bytes] : expected) {
            EXPECT_EQ(tree.read(name), bytes) << name;
        }
    }
};

}  // namespace

// The first case names no mode and no case option, so it also pins the defaults: replace, with abc
// matching ABC. In the third case the search text spans a line break, so sub/deep/x.txt, which
// holds just abc, stays unchanged and the changed count is 1.
TEST(run_batch, runs_the_form_and_prints_the_report) {
    const struct {
        const char* what;
        const char* search;
        const char* replace;  // null: no replace file
        const char* options;
        const char* report;
        Files changes;
    } cases[] = {
        {"replace, folded case", "abc", "XYZ", "",
         "Files by mask:3\nFiles changed:2\nErors I/O:0",
         {{"top.txt", "one XYZ\r\ntwo XYZ\r\n"}, {"sub/deep/x.txt", "XYZ"}}},
        {"insert after, exact case", "abc", "]", "--mode after --case",
         "Files by mask:3\nFiles changed:2\nErors I/O:0",
         {{"top.txt", "one abc]\r\ntwo ABC\r\n"}, {"sub/deep/x.txt", "abc]"}}},
        {"insert before, across a line break", "abc\r\ntwo", "[", "--mode before",
         "Files by mask:3\nFiles changed:1\nErors I/O:0",
         {{"top.txt", "one [abc\r\ntwo ABC\r\n"}}},
        {"replace by nothing", "ABC", nullptr, "--mode replace --case",
         "Files by mask:3\nFiles changed:1\nErors I/O:0",
         {{"top.txt", "one abc\r\ntwo \r\n"}}},
    };
    for (const auto& c : cases) {
        // A fresh tree for each case, because a run edits the files.
        Harness harness;
        std::string arguments = "--path '" + harness.tree.root.string() + "' --mask '*.txt'" +
                                " --search-file '" + harness.pattern_file("s", c.search) + "' " +
                                c.options;
        // Without the option the past text is empty, which replace mode accepts: the match is
        // deleted and "two ABC" becomes "two ".
        if (c.replace != nullptr) {
            arguments += " --replace-file '" + harness.pattern_file("r", c.replace) + "'";
        }
        const Result result = harness.run(arguments);
        EXPECT_EQ(result.exit_code, 0) << c.what;
        EXPECT_EQ(result.out, std::string("OPERATION COMPLETED\n") + c.report + "\n") << c.what;
        harness.expect_tree(with(kFixture, c.changes));
    }
}

TEST(run_batch, prints_a_refused_form_and_exits_1) {
    Harness harness;
    const std::string search = " --search-file '" + harness.pattern_file("s", "abc") + "'";
    const std::string empty = " --search-file '" + harness.pattern_file("e", "") + "'";
    const std::string path = " --path '" + harness.tree.root.string() + "'";
    // Cut to 259 bytes, these would name the tree and take every *.txt file.
    std::string tree_in_259 = harness.tree.root.string();
    while (tree_in_259.size() + 2 <= 259) tree_in_259 += "/.";
    // The loop stops at 258 or 259 bytes, so this adds at most one separator. With "/x" behind it
    // the path below has 261 bytes.
    tree_in_259.resize(259, '/');
    // 5 + 254 = 259 bytes that would match any *.txt name, since '?' passes on a name already used
    // up; the final z is byte 260.
    const std::string long_mask = "*.txt" + std::string(254, '?') + "z";
    const struct {
        std::string arguments;
        const char* text;
    } cases[] = {
        {path + " --mask ''" + search, "MASK does not specify!\n\nExample: *.txt"},
        {path + " --mask '*.txt'" + empty, "Search pattern does not specify!"},
        {path + " --mask '*.txt' --mode before" + search, "Past text does not specify!"},
        {" --path '" + harness.tree.at("missing").string() + "' --mask '*'" + search,
         "Path not found!"},
        {" --path '" + tree_in_259 + "/x' --mask '*.txt'" + search, "Path not found!"},
        {path + " --mask '" + long_mask + "'" + search, "MASK is too long!"},
    };
    // One harness serves all cases: each run must be refused, so a single look at the tree after
    // the loop covers them all.
    for (const auto& c : cases) {
        const Result result = harness.run(c.arguments);
        EXPECT_EQ(result.exit_code, 1) << c.arguments;
        EXPECT_EQ(result.out, std::string("Error!\n") + c.text + "\n");
    }
    harness.expect_tree(kFixture);
}

// Bad arguments differ from a refused form in both exit code and stream: 2 with a message on
// stderr and nothing on stdout, against 1 with the text on stdout.
TEST(run_batch, refuses_bad_arguments_with_usage_and_exit_2) {
    Harness harness;
    const std::string search = " --search-file '" + harness.pattern_file("s", "abc") + "'";
    const std::string path = " --path '" + harness.tree.root.string() + "'";
    const std::string cases[] = {
        "",
        path + search,                                     // no mask
        path + " --mask '*'",                              // no search file
        path + " --mask '*' --mode sideways" + search,
        path + " --mask '*' --colour red" + search,
        path + " --mask '*'" + search + " --replace-file",  // value missing
        path + " --mask '*' --search-file '" + harness.tree.at("missing").string() + "'",
    };
    for (const std::string& arguments : cases) {
        const Result result = harness.run(arguments);
        EXPECT_EQ(result.exit_code, 2) << arguments;
        EXPECT_EQ(result.out, "") << arguments;
        EXPECT_NE(result.err, "") << arguments;
    }
    harness.expect_tree(kFixture);
}
