// The built program, run as a script would run it, on files made for each case.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The program under test: BODYCAT names another build of it, such as the static one.
const char *bodycat() {
    // An empty BODYCAT counts as unset, so the run falls back to the BODYCAT_PATH compiled into
    // the test.
    const char *path = std::getenv("BODYCAT");
    return path != nullptr && *path != '\0' ? path : BODYCAT_PATH;
}

// Where the program's standard output goes.
enum class Out { file, full, closed, brokenPipe, brokenPipeIgnored, slowNonBlockingPipe };

// The child's descriptors for one run: by default standard output goes to a fresh capture file
// under root, standard input reads work/stdin.txt, and no wrapper beyond BODYCAT_WRAPPER is used.
struct Streams {
    Out out = Out::file;
    std::string outFile{}; // for Out::file: this work file instead, opened with outFlags
    int outFlags = O_WRONLY | O_CREAT | O_TRUNC;
    bool stdinClosed = false;
    // After the descriptors are set up, the child drops to group and user 65534, so file
    // permissions are checked against that user and not against root.
    bool unprivileged = false;
    std::vector<std::string> wrap{}; // the command to run the program under, if not the usual
};

// A run that fails before fork, because pipe or fcntl failed, returns this default: status -1,
// signal 0 and empty output.
struct Result {
    std::string out, err;
    int status = -1; // exit status, or -1 when killed
    int signal = 0;
};

// check compares each field, and it always expects signal 0.
struct Expect {
    std::string out, err;
    int status;
};

// Reads the whole file as raw bytes, with no newline translation, so CR and NUL bytes reach the
// comparison unchanged.
std::string slurp(const fs::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class Cli : public testing::Test {
  protected:
    // mkdtemp rewrites the XXXXXX in the buffer in place, so afterwards pattern holds the name of
    // the directory it created.
    static void SetUpTestSuite() {
        std::string pattern = (fs::temp_directory_path() / "bodycat-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        // An unprivileged user must reach the files, to meet their own permissions.
        fs::permissions(root,
                        fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        // The child runs in work, while the stdout and stderr capture files stay one level up,
        // apart from the files that the tests create.
        fs::create_directory(root / "work");
        // The file has its own separator line, so a program that read standard input instead of
        // its file argument would print "from standard input".
        put("stdin.txt", "----\nfrom standard input\n");
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    // Replaces any earlier file of that name, so each case in a loop starts from exactly its own
    // content.
    static void put(const std::string &name, const std::string &content) {
        std::ofstream(root / "work" / name, std::ios::binary) << content;
    }

    // Runs the program in the work directory with exactly this argument vector,
    // or, under a wrapper such as valgrind, with the program's own path as its name.
    static Result run(const std::vector<std::string> &args, const Streams &streams = {}) {
        const Out out = streams.out;
        // A wrapper given for this run takes precedence over the one from BODYCAT_WRAPPER.
        const std::vector<std::string> wrap = streams.wrap.empty() ? wrapper() : streams.wrap;
        std::vector<std::string> words = args;
        if (!wrap.empty()) {
            // The wrapper starts the program by its path, the name it then sees.
            words = wrap;
            // Example: args {"tools/bodycat", "x"} under the wrapper {"valgrind", "-q"} become
            // {"valgrind", "-q", <program path>, "x"}; args[0] is dropped.
            words.emplace_back(bodycat());
            if (!args.empty())
                words.insert(words.end(), args.begin() + 1, args.end());
        }
        std::vector<char *> argv;
        argv.reserve(words.size() + 1);
        for (const std::string &word : words)
            argv.push_back(const_cast<char *>(word.c_str()));
        // execv needs the vector to end in a null pointer.
        argv.push_back(nullptr);
        const char *program = wrap.empty() ? bodycat() : wrap[0].c_str();
        // An absolute outFile replaces the whole path: root / "work" / "/dev/null" is just
        // "/dev/null".
        std::string outPath =
            streams.outFile.empty() ? root / "stdout" : root / "work" / streams.outFile;
        std::string errPath = root / "stderr";
        int pipeFds[2] = {-1, -1};
        if (out == Out::brokenPipe || out == Out::brokenPipeIgnored ||
            out == Out::slowNonBlockingPipe) {
            if (pipe(pipeFds) != 0)
                return {};
        }
        if (out == Out::slowNonBlockingPipe) {
            // As a program that shares the pipe would leave it.
            if (fcntl(pipeFds[1], F_SETFL, O_NONBLOCK) != 0)
                return {};
        } else if (pipeFds[0] >= 0) {
            // With the read end closed before fork, no process holds a reader, so the child's
            // first write meets a broken pipe.
            close(pipeFds[0]); // no reader from the start
            pipeFds[0] = -1;
        }

        pid_t pid = fork();
        if (pid == 0) {
            (void)signal(SIGPIPE, out == Out::brokenPipeIgnored ? SIG_IGN : SIG_DFL);
            // Exit code 125 marks a failure in setting up the child, and 126 a failed exec, so
            // neither can be confused with the program's own exit code 1.
            if (chdir((root / "work").c_str()) != 0)
                _exit(125);
            // Standard input is opened only after chdir, because stdin.txt is named relative to
            // work.
            dup2(open("stdin.txt", O_RDONLY), 0);
            dup2(open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
            // Closing 0 only after stderr is set up leaves descriptor 0 free, so the program's own
            // open of its file gets 0.
            if (streams.stdinClosed)
                close(0);
            switch (out) {
            case Out::file:
                // outFlags lets a case open an existing file with O_APPEND or O_RDWR instead of
                // truncating it.
                dup2(open(outPath.c_str(), streams.outFlags, 0644), 1);
                break;
            case Out::full:
                dup2(open("/dev/full", O_WRONLY), 1);
                break;
            case Out::closed:
                close(1);
                break;
            case Out::brokenPipe:
            case Out::brokenPipeIgnored:
            case Out::slowNonBlockingPipe:
                // In slowNonBlockingPipe the child drops its copy of the read end, so only the
                // parent reads.
                if (pipeFds[0] >= 0)
                    close(pipeFds[0]);
                dup2(pipeFds[1], 1);
                break;
            }
            // The group list and the group id must be dropped before setuid, because after setuid
            // the process may no longer change them.
            if (streams.unprivileged &&
                (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0))
                _exit(125);
            execv(program, argv.data());
            // Reached only when execv fails.
            _exit(126);
        }
        // The parent closes its write end, so read returns 0 once the child's copy is closed.
        if (pipeFds[1] >= 0)
            close(pipeFds[1]);
        Result result;
        // Only slowNonBlockingPipe still holds a read end here.
        if (pipeFds[0] >= 0) {
            // A reader slower than the writer, so that the pipe fills up.
            char chunk[4096];
            ssize_t n;
            while ((n = read(pipeFds[0], chunk, sizeof chunk)) > 0) {
                result.out.append(chunk, static_cast<std::size_t>(n));
                // A 500-microsecond pause per read of up to 4096 bytes keeps the reader behind the
                // writer, so the non-blocking writes meet a full pipe.
                usleep(500);
            }
            close(pipeFds[0]);
        }
        int wstatus = 0;
        // The wait comes after the pipe is drained; waiting first could hang while the child waits
        // for room in a full pipe.
        waitpid(pid, &wstatus, 0);
        // A named outFile is left for the test to read itself.
        if (out == Out::file && streams.outFile.empty())
            result.out = slurp(outPath);
        result.err = slurp(errPath);
        if (WIFEXITED(wstatus))
            result.status = WEXITSTATUS(wstatus);
        else if (WIFSIGNALED(wstatus))
            result.signal = WTERMSIG(wstatus);
        return result;
    }

    // The command that runs the program, from BODYCAT_WRAPPER, split at spaces.
    static std::vector<std::string> wrapper() {
        // Split on whitespace only, so a wrapper argument cannot contain a space.
        std::vector<std::string> words;
        const char *value = std::getenv("BODYCAT_WRAPPER");
        std::istringstream in(value == nullptr ? "" : value);
        for (std::string word; in >> word;)
            words.push_back(word);
        return words;
    }

    // The name the program sees for itself when run as `name`.
    static std::string invokedAs(const std::string &name) {
        // Under a wrapper the program starts by its path, so the usage line shows the path and not
        // the given name.
        return wrapper().empty() ? name : bodycat();
    }

    static void check(const Result &got, const Expect &want) {
        EXPECT_EQ(got.out, want.out);
        EXPECT_EQ(got.err, want.err);
        EXPECT_EQ(got.status, want.status);
        EXPECT_EQ(got.signal, 0);
    }

    static inline fs::path root;
};

TEST_F(Cli, AnswersAWrongArgumentCountWithTheUsageLine) {
    put("note.txt", "h\n----\nbody\n");
    // No file argument, then two, both get the usage line and exit 1.
    check(run({"bodycat"}), {"", "USAGE: " + invokedAs("bodycat") + " file\n", 1});
    check(run({"tools/bodycat", "note.txt", "note.txt"}),
          {"", "USAGE: " + invokedAs("tools/bodycat") + " file\n", 1});
}

TEST_F(Cli, NamesItselfWhenTheArgumentVectorIsEmpty) {
    if (!wrapper().empty())
        GTEST_SKIP() << "a wrapper cannot start the program with no name";
    // An empty list passes execv a vector holding only the null pointer.
    Result got = run({});
    // Newer kernels hand the program one empty name instead of an empty vector.
    EXPECT_TRUE(got.err == "USAGE: bodycat file\n" || got.err == "USAGE:  file\n") << got.err;
    EXPECT_EQ(got.out, "");
    EXPECT_EQ(got.status, 1);
}

TEST_F(Cli, ReportsAFileThatDoesNotOpen) {
    put("note.txt", "h\n----\nbody\n");
    // The relative target "loop" resolves to the link itself, which gives ELOOP.
    fs::create_symlink("loop", root / "work" / "loop");
    // 5000 bytes is over the file name limit, which gives ENAMETOOLONG.
    std::string longName(5000, 'n');
    struct Case {
        std::string path, reason;
    } cases[] = {
        {"missing.txt", "no such file or directory"},
        {"", "no such file or directory"},
        {"-", "no such file or directory"}, // a file name, never standard input
        {"note.txt/body", "not a directory"},
        {"loop", "too many levels of symbolic links"},
        {longName, "file name too long"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        check(run({"bodycat", c.path}), {"", "open " + c.path + ": " + c.reason + "\n", 1});
    }
}

TEST_F(Cli, ReportsAFileItMayNotRead) {
    put("secret.txt", "----\nsecret\n");
    fs::permissions(root / "work" / "secret.txt", fs::perms::none);
    // Only root would get past the permissions, so only a root run drops to the unprivileged user.
    Result got = run({"bodycat", "secret.txt"}, {.unprivileged = geteuid() == 0});
    // 126 is the child's _exit after a failed execv.
    if (got.status == 126)
        GTEST_SKIP() << "the unprivileged user may not run the program from this build tree";
    check(got, {"", "open secret.txt: permission denied\n", 1});
}

TEST_F(Cli, TakesEveryArgumentAsAPath) {
    put("-n", "h\n----\nan option? no, a file\n");
    check(run({"bodycat", "-n"}), {"an option? no, a file\n", "", 0});
}

TEST_F(Cli, ReadsTheFileWithStandardInputClosed) {
    // The file then opens as descriptor 0.
    put("note.txt", "h\n----\nbody\n");
    check(run({"bodycat", "note.txt"}, {.stdinClosed = true}), {"body\n", "", 0});
}

// Control bytes show as a backslash and three octal digits: '\n' (10) as \012, ESC (27) as \033,
// DEL (127) as \177; bytes from 0x80 up and backslashes pass as they are.
TEST_F(Cli, EscapesControlBytesInNames) {
    struct Case {
        std::string path, shown;
    } cases[] = {
        {"a\nopen b: forged", "a\\012open b: forged"},
        {"\033]0;title\007\033[2J", "\\033]0;title\\007\\033[2J"},
        {"tab\there\x7f\x01", "tab\\011here\\177\\001"},
        {"caf\xc3\xa9 notes \\ 1.txt", "caf\xc3\xa9 notes \\ 1.txt"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.path));
        check(run({"bodycat", c.path}),
              {"", "open " + c.shown + ": no such file or directory\n", 1});
    }
    // Longer than one write's worth once escaped.
    std::string shown;
    // Each newline becomes four bytes, so the shown name is 6000 bytes.
    for (int i = 0; i < 1500; ++i)
        shown += "\\012";
    check(run({"bodycat", std::string(1500, '\n')}),
          {"", "open " + shown + ": file name too long\n", 1});
    // Only without a wrapper is argv[0] under the test's control.
    if (wrapper().empty())
        check(run({"body\ncat"}), {"", "USAGE: body\\012cat file\n", 1});
}

TEST_F(Cli, ReportsAFailedRead) {
    fs::create_directory(root / "work" / "notes");
    // The open of a directory succeeds and the read fails, so the message names read and not open.
    check(run({"bodycat", "notes"}), {"", "read notes: is a directory\n", 1});
}

// Cases: only a line that is exactly "----" after one trailing CR is removed starts the body, so
// BOM-prefixed, padded or longer dash lines do not; at most one CR is removed per line, so
// "a\r\r\n" gives "a\r"; later separators are printed; a last line without LF gets one.
TEST_F(Cli, WritesEveryLineAfterTheFirstSeparator) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", ""},
        {"title: x\ndate: y\n", ""},
        {"title: x\n----\n", ""},
        {"title: x\n----", ""},
        {"a\nb\n----\nc\r\nd", "c\nd\n"},
        {"----\nx\ny\n", "x\ny\n"},
        {"h\n----\nb\n----\nc\n", "b\n----\nc\n"},
        {"h\r\n----\r\nb\r\n", "b\n"},
        {"---- \n ----\n---\n-----\n\xE2\x80\x94\xE2\x80\x94\n" + bom +
             "----\n----\r\r\n---x\n- id\nx\n",
         ""},
        {"----\na\r\r\n", "a\r\n"},
        {"----\na\rb\n", "a\rb\n"},
        {"----\nx\n\r", "x\n\n"},
        {"----\n\n\r\n\n", "\n\n\n"},
        {"----\nlast\r", "last\n"},
        {std::string("----\n\0\xff\xfe\x01\f\n", 11), std::string("\0\xff\xfe\x01\f\n", 6)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        put("in.txt", c.in);
        check(run({"bodycat", "in.txt"}), {c.out, "", 0});
    }
}

TEST_F(Cli, HoldsLinesToTheLimit) {
    // A line holds at most 65535 bytes with its CR but without its LF; 65536 bytes is over.
    const std::string fits(65535, 'x'), over(65536, 'x');
    const std::string fitsWithCr = std::string(65534, 'x') + "\r";
    struct Case {
        std::string name, in;
        Expect want;
    } cases[] = {
        {"longest line", "----\na\n" + fits + "\nb\n", {"a\n" + fits + "\nb\n", "", 0}},
        {"longest line with CR",
         "----\n" + fitsWithCr + "\n",
         {fitsWithCr.substr(0, 65534) + "\n", "", 0}},
        {"longest last line", "----\na\n" + fits, {"a\n" + fits + "\n", "", 0}},
        {"line over", "----\na\n" + over + "\nb\n", {"a\n", "read in.txt: line too long\n", 1}},
        {"line over by its CR",
         "----\na\n" + fits + "\r\nb\n",
         {"a\n", "read in.txt: line too long\n", 1}},
        {"last line over", "----\na\n" + over, {"a\n", "read in.txt: line too long\n", 1}},
        {"header line over", over + "\n----\nb\n", {"", "read in.txt: line too long\n", 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        put("in.txt", c.in);
        check(run({"bodycat", "in.txt"}), c.want);
    }
}

TEST_F(Cli, ReportsAnOutputThatFails) {
    put("note.txt", "h\n----\nbody\nmore\n");
    put("empty-body.txt", "h\n----\n");
    // /dev/full fails writes with ENOSPC.
    check(run({"bodycat", "note.txt"}, {.out = Out::full}),
          {"", "write standard output: no space left on device\n", 1});
    // An empty body writes nothing, so the full device never fails it.
    check(run({"bodycat", "empty-body.txt"}, {.out = Out::full}), {"", "", 0});
    check(run({"bodycat", "note.txt"}, {.out = Out::closed}),
          {"", "write standard output: bad file descriptor\n", 1});
    check(run({"bodycat", "note.txt"}, {.out = Out::brokenPipeIgnored}),
          {"", "write standard output: broken pipe\n", 1});

    // With SIGPIPE at its default, the program dies on its first write and prints nothing.
    Result killed = run({"bodycat", "note.txt"}, {.out = Out::brokenPipe});
    EXPECT_EQ(killed.signal, SIGPIPE);
    EXPECT_EQ(killed.err, "");
}

TEST_F(Cli, RefusesToReadItsOwnOutput) {
    const std::string note = "h\n----\nbody\n";
    struct Case {
        std::string name, path;
        int flags;
        std::string left;
    } cases[] = {
        {">>", "note.txt", O_WRONLY | O_APPEND, note},
        {"1<>", "note.txt", O_RDWR, note},
        {">", "note.txt", O_WRONLY | O_TRUNC, ""},
        {">> a hard link", "link.txt", O_WRONLY | O_APPEND, note},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        put("note.txt", note);
        fs::remove(root / "work" / "link.txt");
        // A hard link shares the file's identity, so reading link.txt is refused too.
        fs::create_hard_link(root / "work" / "note.txt", root / "work" / "link.txt");
        check(run({"bodycat", c.path}, {.outFile = "note.txt", .outFlags = c.flags}),
              {"", "read " + c.path + ": input file is output file\n", 1});
        EXPECT_EQ(slurp(root / "work" / "note.txt"), c.left);
    }

    // A copy with the same bytes is another file, and a device is no file at all.
    put("note.txt", note);
    put("copy.txt", note);
    // The copy's body is appended to note.txt: "body\n" after the original content.
    check(run({"bodycat", "copy.txt"}, {.outFile = "note.txt", .outFlags = O_WRONLY | O_APPEND}),
          {"", "", 0});
    EXPECT_EQ(slurp(root / "work" / "note.txt"), note + "body\n");
    // /dev/null is both the input and the output here and is not refused.
    check(run({"bodycat", "/dev/null"}, {.outFile = "/dev/null"}), {"", "", 0});
}

TEST_F(Cli, WaitsOutANonBlockingOutput) {
    std::string body;
    // Each line is "line N" plus 60 dots; 300000 bytes is far more than one pipe's buffer, so
    // writes meet EAGAIN.
    for (int i = 0; body.size() < 300000; ++i)
        body += "line " + std::to_string(i) + std::string(60, '.') + "\n";
    put("big.txt", "h\n----\n" + body);
    check(run({"bodycat", "big.txt"}, {.out = Out::slowNonBlockingPipe}), {body, "", 0});
}

TEST_F(Cli, ReportsAnOutputThatFailsWhenClosed) {
    // strace's -P limits tracing to out.txt, -f follows child processes, and inject makes every
    // traced close fail with EIO.
    const char *strace = "/usr/bin/strace";
    if (access(strace, X_OK) != 0)
        GTEST_SKIP() << "strace is missing";
    put("note.txt", "h\n----\nbody\n");
    const std::string out = root / "work" / "out.txt";
    // Every close of the output fails, as a network file system's does after a
    // failed write-back; the written bytes are there, but the data is not safe.
    // (The sanitizers' leak check cannot run under ptrace.)
    std::vector<std::string> wrap = {
        strace, "-f", "-o", "/dev/null",   "-E", "ASAN_OPTIONS=detect_leaks=0",
        "-P",   out,  "-e", "trace=close", "-e", "inject=close:error=EIO"};
    // BODYCAT_WRAPPER goes after strace, so strace runs that wrapper, which runs the program.
    for (const std::string &word : wrapper())
        wrap.push_back(word);
    check(run({"bodycat", "note.txt"}, {.outFile = "out.txt", .wrap = wrap}),
          {"", "write standard output: input/output error\n", 1});
    // The bytes still reach the file even though the close fails.
    EXPECT_EQ(slurp(out), "body\n");
}

} // namespace
