// The body filter: drop the header up to the first "----" line, copy the rest.
#pragma once

#include <poll.h>
#include <stddef.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

// A line must fit in this many bytes together with its line feed.
inline constexpr size_t maxLineBytes = 65536;

using ReadFn = ssize_t (*)(int fd, void *buffer, size_t count);
using WriteFn = ssize_t (*)(int fd, const void *buffer, size_t count);
using PollFn = int (*)(pollfd *fds, nfds_t count, int timeout);

// A line without its terminator. The byte at data[size] is the caller's
// until the next line is asked for, so a line feed can be put there.
struct Line {
    char *data;
    size_t size;
};

enum class Next { line, end, readFailed, tooLong };

// Cuts a byte stream into lines inside one caller-owned buffer that never grows.
class LineReader {
  public:
    LineReader(int fd, char *buffer, size_t capacity, ReadFn readFn = ::read);

    // Next::line with the line filled in, or why there are no more lines.
    Next next(Line &line) {
        // Most lines are already whole in the buffer; only the rest needs a read.
        return takeLine(line) ? Next::line : nextAfterRead(line);
    }
    // The errno of the read that failed, after Next::readFailed.
    int error() const { return error_; }

  private:
    // Cuts the next line if its line feed is in the buffer already.
    bool takeLine(Line &line) {
        auto *lf = static_cast<char *>(memchr(scanned_, '\n', end_ - scanned_));
        if (lf == nullptr) {
            scanned_ = end_;
            return false;
        }
        line = lineUpTo(lf);
        start_ = scanned_ = lf + 1;
        return true;
    }
    // The line from start_ to `end`; one carriage return there belongs to the terminator.
    Line lineUpTo(char *end) const {
        if (end != start_ && end[-1] == '\r')
            --end;
        return {start_, static_cast<size_t>(end - start_)};
    }
    Next nextAfterRead(Line &line);
    void fill();

    int fd_;
    ReadFn readFn_;
    char *buffer_;
    size_t capacity_;
    char *start_;              // first byte of the line being cut
    char *scanned_;            // no line feed from start_ up to here
    char *end_;                // end of the bytes read so far
    Next status_ = Next::line; // Next::line while the input may hold more
    int error_ = 0;
};

enum class Failure { none, read, lineTooLong, write };

struct BodyResult {
    Failure failure;
    int error; // errno for Failure::read and Failure::write
};

BodyResult printBody(LineReader &input, int output, WriteFn writeFn = ::write,
                     PollFn pollFn = ::poll);

// Writes all `size` bytes, continuing short and interrupted writes and waiting
// out a non-blocking descriptor that is full. 0, or the errno of the failure.
int writeAll(int fd, const char *data, size_t size, WriteFn writeFn = ::write,
             PollFn pollFn = ::poll);
