// timeit RUNS CMD... [-- CMD...]...: runs the commands in turn, RUNS rounds,
// with standard input and output on /dev/null, and prints each command's
// median wall time in seconds, one line per command. Taking turns spreads the
// machine's noise over all of them alike.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char **environ;

static double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char *argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: timeit RUNS CMD... [-- CMD...]...\n");
        return 2;
    }
    int runs = std::atoi(argv[1]);
    std::vector<std::vector<char *>> commands(1);
    for (int i = 2; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            commands.back().push_back(nullptr);
            commands.emplace_back();
        } else {
            commands.back().push_back(argv[i]);
        }
    }
    commands.back().push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

    std::vector<std::vector<double>> times(commands.size());
    for (int round = 0; round < runs; ++round) {
        for (std::size_t c = 0; c < commands.size(); ++c) {
            double start = now();
            pid_t pid;
            if (posix_spawnp(&pid, commands[c][0], &actions, nullptr, commands[c].data(),
                             environ) != 0) {
                std::perror(commands[c][0]);
                return 1;
            }
            int status;
            waitpid(pid, &status, 0);
            times[c].push_back(now() - start);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                std::fprintf(stderr, "timeit: %s failed\n", commands[c][0]);
                return 1;
            }
        }
    }
    for (auto &t : times) {
        std::sort(t.begin(), t.end());
        std::printf("%.6f\n", t[t.size() / 2]);
    }
    return 0;
}
