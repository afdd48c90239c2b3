// bodycat: write the body of a file, every line after its first "----" line.
#include "body.hpp"
#include "reason.hpp"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

char buffer[maxLineBytes];

// A message is built here and goes out in one write when it fits: a pipe keeps
// a write of up to 4,096 bytes in one piece, so the messages of runs that
// share standard error never mix.
char message[4096];
size_t messageSize;

void flushMessage() {
    (void)writeAll(STDERR_FILENO, message, messageSize); // nowhere left to report it
    messageSize = 0;
}

// A control byte in a name could forge a second message line or steer the
// terminal, so it goes in as a backslash and three octal digits.
void add(const char *text) {
    for (; *text != '\0'; ++text) {
        auto c = static_cast<unsigned char>(*text);
        if (messageSize + 5 > sizeof message) // room for an escape and the line feed
            flushMessage();
        if (c < 0x20 || c == 0x7f) {
            message[messageSize++] = '\\';
            message[messageSize++] = static_cast<char>('0' + (c >> 6));
            message[messageSize++] = static_cast<char>('0' + (c >> 3 & 7));
            message[messageSize++] = static_cast<char>('0' + (c & 7));
        } else {
            message[messageSize++] = static_cast<char>(c);
        }
    }
}

// One line on standard error, made of `parts`.
template <typename... Parts> void say(const Parts *...parts) {
    (add(parts), ...);
    message[messageSize++] = '\n';
    flushMessage();
}

void fail(const char *operation, const char *path, int error) {
    char text[64];
    say(operation, " ", path, ": ", reason(error, text));
}

// `bodycat f >> f` would read its own output until the disk is full, and
// `bodycat f 1<> f` would write over the lines that it has yet to read.
bool isStandardOutput(int fd) {
    struct stat in, out;
    return fd != STDOUT_FILENO && fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) &&
           fstat(fd, &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// NFS, SMB and FUSE report a failed write-back only when the file is closed.
// Closing a copy runs that flush and gets its error, and standard output stays
// open. 0, or the errno.
int flushStandardOutput() {
    int copy = dup(STDOUT_FILENO);
    if (copy < 0)
        return 0; // nothing open there, so nothing was written
    if (close(copy) != 0 && errno != EINTR)
        return errno;
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 2) {
        say("USAGE: ", argc > 0 ? argv[0] : "bodycat", " file");
        return 1;
    }
    const char *path = argv[1];
    int fd;
    do
        fd = open(path, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail("open", path, errno);
        return 1;
    }
    if (isStandardOutput(fd)) {
        close(fd);
        say("read ", path, ": input file is output file");
        return 1;
    }

    LineReader input(fd, buffer, sizeof buffer);
    BodyResult result = printBody(input, STDOUT_FILENO);
    close(fd);
    if (result.failure == Failure::none) {
        result.error = flushStandardOutput();
        if (result.error != 0)
            result.failure = Failure::write;
    }

    switch (result.failure) {
    case Failure::none:
        return 0;
    case Failure::read:
        fail("read", path, result.error);
        break;
    case Failure::lineTooLong:
        say("read ", path, ": line too long");
        break;
    case Failure::write:
        fail("write", "standard output", result.error);
        break;
    }
    return 1;
}
