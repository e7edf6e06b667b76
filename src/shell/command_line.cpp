/*
 * Checks the argument count first, then the two exact option words, then a leading dash, so only a
 * file name or null reaches run_tessaline.
 */
#include "shell/command_line.h"

#include <cstdio>
#include <cstring>

#include "shell/shell.h"

const char* tessaline_version() {
#ifdef TESSALINE_VERSION
    return TESSALINE_VERSION;
#else
    return "unknown";
#endif
}

int run_from_command_line(int argc, const char* const* argv) {
    if (argc > 2) {
        std::fprintf(stderr, "%s\n", USAGE_TEXT);
        return 2;
    }
    // Null without an argument, even for argc 0, so each test below checks arg before reading it.
    const char* arg = argc == 2 ? argv[1] : nullptr;
    if (arg && std::strcmp(arg, "--help") == 0) {
        std::printf("%s\nOpens FILE (3DS, ASC, or a mesh format the importer reads) instead of asking for one.\n",
                    USAGE_TEXT);
        return 0;
    }
    if (arg && std::strcmp(arg, "--version") == 0) {
        std::printf("tessaline %s\n", tessaline_version());
        return 0;
    }
    // A name that starts with '-' is taken for an option ("./-name" opens it);
    // "-" alone and "" are names.
    if (arg && arg[0] == '-' && arg[1] != '\0') {
        // The matches above are exact, so "--Help" and "-h" end here too.
        std::fprintf(stderr, "%s\n", USAGE_TEXT);
        return 2;
    }
    return run_tessaline(arg);
}
