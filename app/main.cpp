/*
 * Hands over to runProgram, whose result becomes the process's exit status.
 */
#include "app/program_entry.h"

int main() { return runProgram(); }
