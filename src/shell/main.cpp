/*
 * Runs run_tessaline and makes its result the process exit status.
 */
#include "shell/shell.h"

int main() {
    return run_tessaline();
}
