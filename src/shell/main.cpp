/*
 * Passes the arguments on and returns the result as exit status.
 */
#include "shell/command_line.h"

int main(int argc, char** argv) {
    return run_from_command_line(argc, argv);
}
