/*
 * Runs the player with the command line; its result is the exit status.
 */
#include "vespra/player.h"

int main(int argc, char** argv) { return VespraPlayerMain(argc, argv); }
