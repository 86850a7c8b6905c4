// What Quillo's command line asks for. The program takes no arguments but --help (-h) and
// --version, which are answered before anything is read, written or opened.
#pragma once

#include <string>
#include <vector>

struct CommandLineAnswer {
    bool run = true;    // no argument: start the program as ever
    int status = 0;     // otherwise the exit status, with
    std::string out;    // the text for stdout
    std::string error;  // and the one line for stderr
};

// `arguments` are the command line's words after the program's name.
CommandLineAnswer answerCommandLine(const std::vector<std::string>& arguments);
