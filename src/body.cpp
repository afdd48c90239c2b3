#include "body.hpp"

#include <errno.h>
#include <string.h>

LineReader::LineReader(int fd, char *buffer, size_t capacity, ReadFn readFn)
    : fd_(fd), readFn_(readFn), buffer_(buffer), capacity_(capacity), start_(buffer),
      scanned_(buffer), end_(buffer) {}

Next LineReader::nextAfterRead(Line &line) {
    for (;;) {
        if (static_cast<size_t>(end_ - start_) >= capacity_)
            return status_ = Next::tooLong;
        if (status_ != Next::line)
            break;
        fill();
        if (takeLine(line))
            return Next::line;
    }
    if (start_ == end_)
        return status_;
    // fill() left this last line at the front, so the byte after it is free.
    line = lineUpTo(end_);
    start_ = end_;
    return Next::line;
}

void LineReader::fill() {
    // Move the partial line to the front so that every read can ask for the most.
    size_t kept = static_cast<size_t>(end_ - start_);
    memmove(buffer_, start_, kept);
    start_ = buffer_;
    scanned_ = end_ = buffer_ + kept;
    ssize_t n;
    do
        n = readFn_(fd_, end_, capacity_ - kept);
    while (n < 0 && errno == EINTR);
    if (n > 0) {
        end_ += n;
    } else if (n == 0) {
        status_ = Next::end;
    } else {
        status_ = Next::readFailed;
        error_ = errno;
    }
}

// Another program sharing the descriptor may have made it non-blocking; wait
// here for room rather than lose the rest.
static int waitForRoom(int fd, PollFn pollFn) {
    pollfd want = {fd, POLLOUT, 0};
    while (pollFn(&want, 1, -1) < 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

// Inlined into the loop of printBody: a call per line would add a third to its
// instructions.
[[gnu::always_inline]] static inline int writeWhole(int fd, const char *data, size_t size,
                                                    WriteFn writeFn, PollFn pollFn) {
    while (size > 0) {
        ssize_t n = writeFn(fd, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<size_t>(n);
        } else if (n == 0) {
            return ENOSPC; // a device that takes nothing would be asked again for ever
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (int error = waitForRoom(fd, pollFn); error != 0)
                return error;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

int writeAll(int fd, const char *data, size_t size, WriteFn writeFn, PollFn pollFn) {
    return writeWhole(fd, data, size, writeFn, pollFn);
}

static bool isSeparator(const Line &line) {
    return line.size == 4 && memcmp(line.data, "----", 4) == 0;
}

BodyResult printBody(LineReader &input, int output, WriteFn writeFn, PollFn pollFn) {
    bool doPrint = false;
    Line line;
    Next got;
    while ((got = input.next(line)) == Next::line) {
        if (doPrint) {
            // The line and its line feed go out in one request, straight from the buffer.
            line.data[line.size] = '\n';
            if (int error = writeWhole(output, line.data, line.size + 1, writeFn, pollFn);
                error != 0)
                return {Failure::write, error};
        } else if (isSeparator(line)) {
            doPrint = true;
        }
    }
    switch (got) {
    case Next::readFailed:
        return {Failure::read, input.error()};
    case Next::tooLong:
        return {Failure::lineTooLong, 0};
    default:
        return {Failure::none, 0};
    }
}
