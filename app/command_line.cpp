/*
 * Decides from the argument words alone whether the program runs, and otherwise which text and
 * exit status it ends with. An empty list leaves the answer's defaults, which mean run. A lone
 * known option fills the text for stdout and keeps status 0; everything else gives status 2 and
 * one error line, with the offending word passed through printable.
 */
#include "app/command_line.h"

namespace {

// An argument repeated in the error line, with control characters shown as '?', so that
// nothing typed can move the terminal's cursor or change its colours.
std::string printable(const std::string& argument) {
    std::string shown;
    for (const char c : argument) {
        // Where plain char is signed, a UTF-8 byte such as 0xC3 would be negative and count as
        // below 0x20; as unsigned it is kept.
        const auto byte = static_cast<unsigned char>(c);
        shown += (byte < 0x20 || byte == 0x7f) ? '?' : c;
    }
    return shown;
}

const char* const helpText =
    "Usage: quillo [--help | --version]\n"
    "Quillo is a two-person shared drawing board: two copies link over TCP port 46697.\n"
    "One user presses \"Server\" to host, the other \"Client\" and types the host's address\n"
    "(IPv4 or IPv6) or name, or presses Tab for a host found on the local network; each then\n"
    "draws in the left pane and sees the friend's drawing on the right.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "\n"
    "With no argument Quillo opens its window. It keeps its settings file,\n"
    "QuilloConfig.cfg, in the folder it is started in.\n";

}  // namespace

CommandLineAnswer answerCommandLine(const std::vector<std::string>& arguments) {
    CommandLineAnswer answer;
    if (arguments.empty()) return answer;
    answer.run = false;
    const std::string& first = arguments.front();
    if (arguments.size() == 1 && (first == "--help" || first == "-h")) {
        answer.out = helpText;
    } else if (arguments.size() == 1 && first == "--version") {
        answer.out = "Quillo " QUILLO_VERSION
                     "\nCopyright (c) 2027 The Quillo developers\n"
                     "This is free software under the MIT licence.\n";
    } else {
        const bool known = first == "--help" || first == "-h" || first == "--version";
        // A known option gets here only when more words follow it, so arguments[1] exists: "--help
        // x" reports x as unexpected, "x --help" reports x as unknown.
        const std::string& wrong = known ? arguments[1] : first;
        answer.status = 2;
        answer.error = "quillo: " + std::string(known ? "unexpected argument" : "unknown option") +
                       " '" + printable(wrong) + "'; see quillo --help\n";
    }
    return answer;
}
