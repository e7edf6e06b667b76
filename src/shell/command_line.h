// The program's command line: `tessaline [FILE]`.
#pragma once

constexpr const char* USAGE_TEXT = "usage: tessaline [FILE]";

// The program's version, from the build.
const char* tessaline_version();

// Handles --help and --version (printed on standard output, exit code 0)
// and usage errors (any other option, or a second argument: the usage on
// standard error, exit code 2) before any display is opened; otherwise runs
// the program, on FILE instead of the start-up dialog when one is named.
// Returns the exit code.
int run_from_command_line(int argc, const char* const* argv);
