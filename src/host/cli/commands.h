#pragma once
// The host's subcommands. Each takes the arguments after its name (argv[0]
// is the command's name) and returns the process exit status.

int RunCuesCommand(int argc, char** argv);
int RunBurnCommand(int argc, char** argv);
int RunPreviewCommand(int argc, char** argv);
int RunDemoCommand(int argc, char** argv);
int RunTracksCommand(int argc, char** argv);
