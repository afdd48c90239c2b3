/*
 * Checks reason, which writes the description of an errno value into a caller's buffer: lower-case
 * text for known values and "errno N" for the rest, including 0, negative values and values past
 * the table. A second test compares the table against the C library's own descriptions for every
 * value from 1 to 132.
 */
#include "reason.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>

namespace {

TEST(Reason, IsTheLowerCaseDescriptionOrTheNumber) {
    struct Case {
        int error;
        std::string text;
    } cases[] = {
        {EPERM, "operation not permitted"},
        {ENOENT, "no such file or directory"},
        {EIO, "input/output error"},
        {ENXIO, "no such device or address"},
        {ENOMEM, "cannot allocate memory"},
        {EACCES, "permission denied"},
        {ENODEV, "no such device"},
        {ENOTDIR, "not a directory"},
        {ENFILE, "too many open files in system"},
        {EMFILE, "too many open files"},
        {ENAMETOOLONG, "file name too long"},
        {ELOOP, "too many levels of symbolic links"},
        {EOVERFLOW, "value too large for defined data type"},
        {EISDIR, "is a directory"},
        {ENOSPC, "no space left on device"},
        {EBADF, "bad file descriptor"},
        {EPIPE, "broken pipe"},
        {73, "RFS specific error"},
        {132, "operation not possible due to RF-kill"},
        {0, "errno 0"},
        {41, "errno 41"},
        {58, "errno 58"},
        {133, "errno 133"},
        {4095, "errno 4095"},
        {-7, "errno -7"},
    };
    for (const Case &c : cases) {
        // 64 bytes is the buffer size reason is given in both tests.
        char text[64];
        EXPECT_EQ(reason(c.error, text), c.text) << "errno " << c.error;
    }
}

// The program's own table must say what the C library of the test machine says.
TEST(Reason, MatchesTheCLibrarysDescriptions) {
    // Values 41 and 58 have no description, as the first test's "errno 41" and "errno 58" show, so
    // they are skipped.
    for (int error = 1; error < 133; ++error) {
        if (error == 41 || error == 58)
            continue;
        // strerrordesc_np gives the untranslated English text whatever the locale.
        const char *description = strerrordesc_np(error);
        ASSERT_NE(description, nullptr) << "errno " << error;
        std::string want = description;
        // An acronym such as "RFS" keeps its capitals.
        if (std::isupper(static_cast<unsigned char>(want[0])) != 0 &&
            std::isupper(static_cast<unsigned char>(want[1])) == 0)
            want[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(want[0])));
        char text[64];
        EXPECT_EQ(reason(error, text), want) << "errno " << error;
    }
}

} // namespace
