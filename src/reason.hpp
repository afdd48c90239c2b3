// The reason texts of the program's messages.
#pragma once

// The lower-case description of errno value `error`, as "no such file or
// directory", or "errno N" where there is none; it may be built in `text`.
const char *reason(int error, char (&text)[64]);
