/*
 * Entry point: passes the arguments to MoqMain and exits with its result.
 */
#include "moq/cli_main.h"

int main(int argc, char** argv) { return MoqMain(argc, argv); }
