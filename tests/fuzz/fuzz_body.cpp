// Differential fuzzing: the line reader and printBody, fed through every
// schedule of read sizes, short writes and failures, must do exactly what a
// plain model over the whole content at once does.
//
// Input: [capacity][mode][at hi][at lo][write size][schedule length n][n read sizes][content]
//   capacity 0 means maxLineBytes; mode 1 fails the read at offset `at` with
//   EIO, mode 2 interrupts every `at`-th read, mode 3 fails writes after `at`
//   bytes, mode 4 has them take nothing instead, mode 5 has every `at`-th
//   write find the output full for now (EAGAIN); a read or write size of 0
//   means as much as asked.
#include "body.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

struct Outcome {
    std::string out;
    Failure failure;
    int error;
};

// The model: the rules applied to the whole content, with no buffer at all.
Outcome model(std::string_view content, std::size_t capacity, bool readFails,
              std::size_t writeLimit) {
    Outcome o{"", readFails ? Failure::read : Failure::none, readFails ? EIO : 0};
    bool doPrint = false;
    while (!content.empty()) {
        std::size_t lf = content.find('\n');
        std::string_view raw = content.substr(0, lf);
        if (raw.size() >= capacity) {
            o.failure = Failure::lineTooLong;
            o.error = 0;
            break;
        }
        content.remove_prefix(lf == std::string_view::npos ? content.size() : lf + 1);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        if (doPrint)
            (o.out += raw) += '\n';
        if (raw == "----")
            doPrint = true;
    }
    if (o.out.size() > writeLimit)
        return {o.out.substr(0, writeLimit), Failure::write, ENOSPC};
    return o;
}

struct Source {
    std::string_view data;
    std::vector<std::size_t> chunks;
    std::size_t failAt = SIZE_MAX;
    std::size_t interruptEvery = 0;
    std::size_t pos = 0;
    std::size_t reads = 0;
} source;

ssize_t fuzzRead(int, void *buffer, std::size_t count) {
    Source &s = source;
    ++s.reads;
    if (s.interruptEvery != 0 && s.reads % s.interruptEvery == 0) {
        errno = EINTR;
        return -1;
    }
    if (s.pos >= s.failAt) {
        errno = EIO;
        return -1;
    }
    std::size_t chunk = s.chunks[s.reads % s.chunks.size()];
    std::size_t n =
        std::min({count, chunk == 0 ? count : chunk, s.data.size() - s.pos, s.failAt - s.pos});
    std::memcpy(buffer, s.data.data() + s.pos, n);
    s.pos += n;
    return static_cast<ssize_t>(n);
}

struct Sink {
    std::string out;
    std::size_t most = 0; // bytes one call takes, 0 for all
    std::size_t limit = SIZE_MAX;
    bool takesNothing = false; // past the limit: 0 bytes instead of ENOSPC
    std::size_t blockEvery = 0;
    std::size_t writes = 0;
    bool blocked = false; // an EAGAIN not yet waited out
} sink;

ssize_t fuzzWrite(int, const void *data, std::size_t count) {
    Sink &s = sink;
    ++s.writes;
    if (s.blocked)
        std::abort(); // written again without waiting for room
    if (s.blockEvery != 0 && s.writes % s.blockEvery == 0) {
        s.blocked = true;
        errno = EAGAIN;
        return -1;
    }
    if (s.out.size() >= s.limit) {
        if (s.takesNothing)
            return 0;
        errno = ENOSPC;
        return -1;
    }
    std::size_t n = std::min({count, s.most == 0 ? count : s.most, s.limit - s.out.size()});
    s.out.append(static_cast<const char *>(data), n);
    return static_cast<ssize_t>(n);
}

int fuzzPoll(pollfd *fds, nfds_t, int) {
    sink.blocked = false;
    fds[0].revents = POLLOUT;
    return 1;
}

[[noreturn]] void differ(const Outcome &want, const Outcome &got) {
    auto show = [](const char *who, const Outcome &o) {
        std::fprintf(stderr, "%s: failure %d, error %d, %zu bytes out:\n", who,
                     static_cast<int>(o.failure), o.error, o.out.size());
        std::fwrite(o.out.data(), 1, o.out.size(), stderr);
        std::fputc('\n', stderr);
    };
    show("model", want);
    show("printBody", got);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 6)
        return 0;
    std::size_t capacity = data[0] == 0 ? maxLineBytes : data[0];
    int mode = data[1] % 6;
    std::size_t at = static_cast<std::size_t>(data[2]) << 8 | data[3];
    std::size_t writeSize = data[4];
    std::size_t n = 1 + data[5] % 8;
    if (size < 6 + n)
        return 0;
    source = Source{};
    source.chunks.assign(data + 6, data + 6 + n);
    source.data = std::string_view(reinterpret_cast<const char *>(data) + 6 + n, size - 6 - n);
    sink = Sink{};
    sink.most = writeSize;
    if (mode == 1)
        source.failAt = std::min(at, source.data.size());
    if (mode == 2)
        source.interruptEvery = 2 + at % 4; // every read interrupted would never end
    if (mode == 3 || mode == 4)
        sink.limit = at;
    sink.takesNothing = mode == 4;
    if (mode == 5)
        sink.blockEvery = 2 + at % 4;

    Outcome want = model(source.data.substr(0, std::min(source.failAt, source.data.size())),
                         capacity, mode == 1, sink.limit);
    // Exactly the capacity, so that the sanitizer catches any byte outside it.
    auto buffer = std::make_unique<char[]>(capacity);
    LineReader input(0, buffer.get(), capacity, fuzzRead);
    BodyResult result = printBody(input, 1, fuzzWrite, fuzzPoll);
    Outcome got{sink.out, result.failure, result.error};
    if (got.out != want.out || got.failure != want.failure || got.error != want.error)
        differ(want, got);
    return 0;
}
