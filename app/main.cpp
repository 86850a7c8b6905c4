/*
 * Either runs the program or prints the command line's answer and returns its status.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/program_entry.h"

int main(int argc, char** argv) {
    // With argc 0 the range is empty.
    const CommandLineAnswer answer =
        answerCommandLine(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    if (answer.run) return runProgram();
    std::fputs(answer.out.c_str(), stdout);
    std::fputs(answer.error.c_str(), stderr);
    return answer.status;
}
