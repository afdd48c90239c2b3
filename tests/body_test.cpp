// The line reader and printBody over a source and a sink that the test schedules.
#include "body.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A byte source whose read sizes, interruptions and failure the test chooses.
struct Source {
    std::string data{};
    std::vector<std::size_t> chunks{SIZE_MAX}; // read sizes, used in turn
    bool interrupt = false;                    // every other read fails with EINTR
    std::size_t failAt = SIZE_MAX;             // reads from this offset fail with EIO
    std::size_t pos = 0;
    int reads = 0;
    std::size_t largestAsk = 0;
};
Source *source;

ssize_t scriptedRead(int, void *buffer, std::size_t count) {
    Source &s = *source;
    ++s.reads;
    s.largestAsk = std::max(s.largestAsk, count);
    if (s.interrupt && s.reads % 2 == 1) {
        errno = EINTR;
        return -1;
    }
    if (s.pos >= s.failAt) {
        errno = EIO;
        return -1;
    }
    std::size_t n = std::min({count, s.chunks[static_cast<std::size_t>(s.reads) % s.chunks.size()],
                              s.data.size() - s.pos, s.failAt - s.pos});
    std::memcpy(buffer, s.data.data() + s.pos, n);
    s.pos += n;
    return static_cast<ssize_t>(n);
}

// A sink that can take fewer bytes than asked, be interrupted, be full for
// now as a non-blocking pipe is, take nothing, or fail.
struct Sink {
    std::string out{};
    std::vector<std::size_t> asks{};
    std::size_t most = SIZE_MAX; // bytes taken by one call
    bool interrupt = false;      // every other write fails with EINTR
    bool wouldBlock = false;     // every other write fails with EAGAIN
    bool takesNothing = false;   // every write returns 0
    bool full = false;           // every write fails with ENOSPC
    // The waits for room: how many, how many of them are interrupted, and
    // the errno that fails them, if any.
    int polls = 0;
    int pollInterrupts = 0;
    int pollError = 0;
    bool blocked = false; // an EAGAIN not yet waited out
};
Sink *sink;

ssize_t scriptedWrite(int, const void *data, std::size_t count) {
    Sink &s = *sink;
    s.asks.push_back(count);
    if (s.blocked) {
        ADD_FAILURE() << "written again without waiting for room";
        errno = EAGAIN;
        return -1;
    }
    if ((s.interrupt || s.wouldBlock) && s.asks.size() % 2 == 1) {
        s.blocked = s.wouldBlock;
        errno = s.wouldBlock ? EAGAIN : EINTR;
        return -1;
    }
    if (s.takesNothing)
        return 0;
    if (s.full) {
        errno = ENOSPC;
        return -1;
    }
    std::size_t n = std::min(count, s.most);
    s.out.append(static_cast<const char *>(data), n);
    return static_cast<ssize_t>(n);
}

struct Cut {
    std::vector<std::string> lines;
    Next last;
    int error;
};

// Reads every line through a buffer of exactly `capacity` bytes, so that the
// sanitizer sees any byte used outside it.
Cut cut(Source &s, std::size_t capacity) {
    source = &s;
    auto buffer = std::make_unique<char[]>(capacity);
    LineReader reader(0, buffer.get(), capacity, scriptedRead);
    Cut result;
    Line line;
    while ((result.last = reader.next(line)) == Next::line) {
        result.lines.emplace_back(line.data, line.size);
        line.data[line.size] = '\n'; // the byte promised to the caller
    }
    result.error = reader.error();
    return result;
}

using Lines = std::vector<std::string>;

// Read sizes to replay each case with, in turn.
std::vector<std::vector<std::size_t>> schedules() {
    return {{SIZE_MAX}, {1}, {2}, {3}, {7}, {64}, {5, 1, 13}};
}

TEST(LineReader, CutsTheSameLinesWhateverTheReadSizes) {
    struct Case {
        std::string data;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nbc", {"a", "bc"}},
        {"a\r\nb\r", {"a", "b"}},
        {"\n\n", {"", ""}},
        {"\r\n\r", {"", ""}},
        {"x\r\r\n", {"x\r"}},
        {"a\rb\n\r\r", {"a\rb", "\r"}},
        {std::string("\0\xff\f\n", 4), {std::string("\0\xff\f", 3)}},
    };
    for (const Case &c : cases) {
        for (const auto &chunks : schedules()) {
            SCOPED_TRACE(testing::PrintToString(c.data) + " read in chunks of " +
                         std::to_string(chunks.front()));
            Source s{.data = c.data, .chunks = chunks};
            Cut got = cut(s, 16);
            EXPECT_EQ(got.lines, c.lines);
            EXPECT_EQ(got.last, Next::end);
        }
    }
}

TEST(LineReader, StopsAtALineThatFillsTheBuffer) {
    // Capacity 8: a line may hold 7 bytes before its line feed, a last line 7 in all.
    struct Case {
        std::string data;
        Lines lines;
        Next last;
    } cases[] = {
        {"1234567\nab\n", {"1234567", "ab"}, Next::end},
        {"123456\r\n", {"123456"}, Next::end},
        {"1234567", {"1234567"}, Next::end},
        {"123456\r", {"123456"}, Next::end},
        {"a\n12345678\nb\n", {"a"}, Next::tooLong},
        {"a\n1234567\r\nb\n", {"a"}, Next::tooLong},
        {"a\n12345678", {"a"}, Next::tooLong},
        {"123456789012345678\n", {}, Next::tooLong},
    };
    for (const Case &c : cases) {
        for (const auto &chunks : schedules()) {
            SCOPED_TRACE(testing::PrintToString(c.data) + " read in chunks of " +
                         std::to_string(chunks.front()));
            Source s{.data = c.data, .chunks = chunks};
            Cut got = cut(s, 8);
            EXPECT_EQ(got.lines, c.lines);
            EXPECT_EQ(got.last, c.last);
            EXPECT_LE(s.largestAsk, 8U);
        }
    }
}

TEST(LineReader, RetriesInterruptedReads) {
    Source s{.data = "a\nbb\r\nccc", .chunks = {3}, .interrupt = true};
    Cut got = cut(s, 16);
    EXPECT_EQ(got.lines, (Lines{"a", "bb", "ccc"}));
    EXPECT_EQ(got.last, Next::end);
}

TEST(LineReader, DeliversWhatCameBeforeAFailedRead) {
    struct Case {
        std::size_t failAt;
        Lines lines;
    } cases[] = {{0, {}}, {2, {"a"}}, {6, {"a", "bb"}}, {8, {"a", "bb", "cc"}}};
    for (const Case &c : cases) {
        for (const auto &chunks : schedules()) {
            SCOPED_TRACE("failing at " + std::to_string(c.failAt) + " in chunks of " +
                         std::to_string(chunks.front()));
            Source s{.data = "a\nbb\r\ncccc\n", .chunks = chunks, .failAt = c.failAt};
            Cut got = cut(s, 16);
            EXPECT_EQ(got.lines, c.lines);
            EXPECT_EQ(got.last, Next::readFailed);
            EXPECT_EQ(got.error, EIO);
        }
    }
}

TEST(LineReader, ReadsNothingMoreOnceItHasEnded) {
    char buffer[8];
    struct Case {
        Source s;
        Next last;
    } cases[] = {{{.data = "a\nb"}, Next::end},
                 {{.data = "a\nb", .failAt = 2}, Next::readFailed},
                 {{.data = "a\n123456789\n"}, Next::tooLong}};
    for (Case &c : cases) {
        source = &c.s;
        LineReader reader(0, buffer, sizeof buffer, scriptedRead);
        Line line;
        while (reader.next(line) == Next::line) {
        }
        int reads = c.s.reads;
        EXPECT_EQ(reader.next(line), c.last);
        EXPECT_EQ(reader.next(line), c.last);
        EXPECT_EQ(c.s.reads, reads);
    }
}

TEST(LineReader, AsksForWholeBuffersOnALargeInput) {
    Source s;
    for (int i = 0; s.data.size() < 1000000; ++i)
        s.data += std::string(20 + i % 100, 'x') + "\n";
    Cut got = cut(s, maxLineBytes);
    EXPECT_EQ(got.last, Next::end);
    EXPECT_EQ(s.largestAsk, maxLineBytes);
    // A partial line of at most 120 bytes is kept between reads.
    EXPECT_LE(s.reads, static_cast<int>(s.data.size() / (maxLineBytes - 120)) + 2);
}

int scriptedPoll(pollfd *fds, nfds_t count, int timeout) {
    Sink &s = *sink;
    ++s.polls;
    EXPECT_EQ(count, 1U);
    EXPECT_EQ(fds[0].fd, 1);
    EXPECT_EQ(fds[0].events, POLLOUT);
    EXPECT_EQ(timeout, -1);
    if (s.pollInterrupts > 0) {
        --s.pollInterrupts;
        errno = EINTR;
        return -1;
    }
    if (s.pollError != 0) {
        errno = s.pollError;
        return -1;
    }
    s.blocked = false;
    fds[0].revents = POLLOUT;
    return 1;
}

struct Printed {
    BodyResult result;
    Sink sink;
};

Printed print(Source &s, Sink k = {}, std::size_t capacity = 16) {
    source = &s;
    Printed p{{}, std::move(k)};
    sink = &p.sink;
    auto buffer = std::make_unique<char[]>(capacity);
    LineReader reader(0, buffer.get(), capacity, scriptedRead);
    p.result = printBody(reader, 1, scriptedWrite, scriptedPoll);
    return p;
}

TEST(PrintBody, WritesEachBodyLineInOneRequest) {
    Source s{.data = "h\n----\na\r\nbb\n----\nc", .chunks = {3}};
    Printed p = print(s);
    EXPECT_EQ(p.result.failure, Failure::none);
    EXPECT_EQ(p.sink.out, "a\nbb\n----\nc\n");
    EXPECT_EQ(p.sink.asks, (std::vector<std::size_t>{2, 3, 5, 2}));
}

TEST(PrintBody, CompletesShortAndInterruptedWrites) {
    Source s{.data = "----\nabc\r\n\ndefgh"};
    Printed p = print(s, {.most = 2, .interrupt = true});
    EXPECT_EQ(p.result.failure, Failure::none);
    EXPECT_EQ(p.sink.out, "abc\n\ndefgh\n");
}

TEST(PrintBody, WaitsForRoomWhenTheOutputWouldBlock) {
    Source s{.data = "----\nabc\r\n\ndefgh"};
    Printed p = print(s, {.most = 2, .wouldBlock = true, .pollInterrupts = 2});
    EXPECT_EQ(p.result.failure, Failure::none);
    EXPECT_EQ(p.sink.out, "abc\n\ndefgh\n");
    // One wait for each write that blocked, every other one, and two more for
    // the waits that were interrupted.
    EXPECT_EQ(p.sink.polls, static_cast<int>(p.sink.asks.size() / 2) + 2);
}

TEST(PrintBody, FailsAWriteThatTakesNothingOrCannotWait) {
    struct Case {
        Sink sink;
        int error;
    } cases[] = {
        {{.takesNothing = true}, ENOSPC},
        {{.wouldBlock = true, .pollError = ENOMEM}, ENOMEM},
    };
    for (Case &c : cases) {
        Source s{.data = "----\na\nb\n"};
        Printed p = print(s, c.sink);
        EXPECT_EQ(p.result.failure, Failure::write);
        EXPECT_EQ(p.result.error, c.error);
        EXPECT_EQ(p.sink.out, "");
    }
}

TEST(PrintBody, StopsReadingAtAFailedWrite) {
    Source s{.data = "----\na\nb\nc\nd\n", .chunks = {2}};
    Printed p = print(s, {.full = true});
    EXPECT_EQ(p.result.failure, Failure::write);
    EXPECT_EQ(p.result.error, ENOSPC);
    EXPECT_EQ(p.sink.asks.size(), 1U);
    EXPECT_LT(s.pos, s.data.size());
}

TEST(PrintBody, ReportsWhyTheReadingEnded) {
    struct Case {
        Source s;
        std::size_t capacity;
        std::string out;
        Failure failure;
        int error;
    } cases[] = {
        {{.data = "h\n----\na\nbc", .chunks = {2}, .failAt = 10}, 16, "a\nb\n", Failure::read, EIO},
        {{.data = "h\n----\na\n12345678\nb\n"}, 8, "a\n", Failure::lineTooLong, 0},
        {{.data = "123456789\n----\nb\n"}, 8, "", Failure::lineTooLong, 0},
        {{.data = "h\nno separator\n"}, 16, "", Failure::none, 0},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.s.data));
        Printed p = print(c.s, {}, c.capacity);
        EXPECT_EQ(p.sink.out, c.out);
        EXPECT_EQ(p.result.failure, c.failure);
        EXPECT_EQ(p.result.error, c.error);
    }
}

} // namespace
