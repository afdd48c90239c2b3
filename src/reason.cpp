#include "reason.hpp"

#include <cstring>

// The C library's description in lower case. strerrordesc_np is never
// translated, so the text does not depend on the locale. 0, 41, 58 and
// 133 up stand for no error of their own and get the number.
const char *reason(int error, char (&text)[64]) {
    const char *description = nullptr;
    if (error > 0 && error < 133 && error != 41 && error != 58)
        description = strerrordesc_np(error);
    if (description == nullptr) {
        char *p = text + sizeof text;
        *--p = '\0';
        unsigned magnitude = error < 0 ? 0U - static_cast<unsigned>(error) : error;
        do
            *--p = static_cast<char>('0' + magnitude % 10);
        while ((magnitude /= 10) != 0);
        if (error < 0)
            *--p = '-';
        p -= 6;
        std::memcpy(p, "errno ", 6);
        return p;
    }
    std::strncpy(text, description, sizeof text - 1);
    text[sizeof text - 1] = '\0';
    // An acronym such as "RFS" keeps its capitals.
    auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (isUpper(text[0]) && !isUpper(text[1]))
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text;
}
