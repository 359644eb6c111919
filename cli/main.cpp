// SPDX-License-Identifier: MIT
#include "cli/commands.h"

// Hands the words to Main and returns its exit status.
int main(int argc, char** argv) { return rz::cli::Main(argc, argv); }
