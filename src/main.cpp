// bodycat: write the body of a file, every line after its first "----" line.
#include "body.hpp"
#include "reason.hpp"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

char buffer[maxLineBytes];

// A message goes out in one write, so messages of parallel runs never interleave.
template <typename... Parts> void say(const Parts *...parts) {
    iovec iov[] = {{const_cast<char *>(parts), strlen(parts)}...};
    while (writev(STDERR_FILENO, iov, sizeof...(parts)) < 0 && errno == EINTR) {
    }
}

void fail(const char *operation, const char *path, int error) {
    char text[64];
    say(operation, " ", path, ": ", reason(error, text), "\n");
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 2) {
        say("USAGE: ", argc > 0 ? argv[0] : "bodycat", " file\n");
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

    LineReader input(fd, buffer, sizeof buffer);
    BodyResult result = printBody(input, STDOUT_FILENO);
    close(fd);

    switch (result.failure) {
    case Failure::none:
        return 0;
    case Failure::read:
        fail("read", path, result.error);
        break;
    case Failure::lineTooLong:
        say("read ", path, ": line too long\n");
        break;
    case Failure::write:
        fail("write", "standard output", result.error);
        break;
    }
    return 1;
}
