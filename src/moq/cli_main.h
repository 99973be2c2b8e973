// The whole of moq behind main(): parses the command line, runs the command
// and returns the process exit code.
#pragma once

int MoqMain(int argc, const char* const* argv);
