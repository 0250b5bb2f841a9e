/* The player's entry point: the VespraPlayer executable is a thin main() around it. */
#ifndef VESPRA_PLAYER_H
#define VESPRA_PLAYER_H

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the player with the process's arguments and returns the exit code. */
int VespraPlayerMain(int argc, char** argv);

#ifdef __cplusplus
}
#endif

#endif
