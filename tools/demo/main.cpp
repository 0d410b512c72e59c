// The demo: exercises what the engine can do so far.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: demo\nRuns a short demonstration of the engine.\n");
            return 0;
        }
        std::fprintf(stderr, "demo: unknown argument '%s'\n", argv[i]);
        return 2;
    }
    std::printf("demo: engine skeleton up\n");
    return 0;
}
