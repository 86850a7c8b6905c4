// SDL's boxes, each shown in a child process of the program's, and the program ended while one
// is open. A joining copy's error box ("Connect error #10061!", nobody hosting): by an end
// signal, which ends the program as anywhere before the shared canvas (killed by the signal), or
// by the box's own answer (status 3). The close question on the shared canvas, where the end
// signals are caught: by SIGTERM (status 0) or the display lost (status 1). However it ends, no
// process of the program's is left, and a box on a display still there goes from it.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "linked_pair.h"

using namespace e2e;

namespace {

// A process as /proc/<pid>/stat gives it.
struct ProcessEntry {
    pid_t pid = 0;
    char state = '?';
    pid_t parent = 0;
    pid_t group = 0;
};

std::vector<ProcessEntry> allProcesses() {
    std::vector<ProcessEntry> processes;
    DIR* proc = opendir("/proc");
    if (proc == nullptr) return processes;
    while (const dirent* entry = readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::string statPath = "/proc/";
        statPath.append(entry->d_name).append("/stat");
        std::ifstream file(statPath);
        std::string stat;
        if (!std::getline(file, stat)) continue;  // ended meanwhile
        // The command name, in parentheses, may hold spaces and parentheses itself.
        const auto nameEnd = stat.rfind(')');
        if (nameEnd == std::string::npos) continue;
        std::istringstream rest(stat.substr(nameEnd + 1));
        ProcessEntry process{pid};
        if (rest >> process.state >> process.parent >> process.group) processes.push_back(process);
    }
    closedir(proc);
    return processes;
}

// The program's processes still running (zombies have ended): the harness starts it as the
// leader of a group of its own, which a forked child stays in, whoever its parent becomes.
std::vector<pid_t> runningInGroup(pid_t group) {
    std::vector<pid_t> running;
    for (const ProcessEntry& process : allProcesses())
        if (process.group == group && process.state != 'Z') running.push_back(process.pid);
    return running;
}

std::vector<pid_t> childrenOf(pid_t parent) {
    std::vector<pid_t> children;
    for (const ProcessEntry& process : allProcesses())
        if (process.parent == parent && process.state != 'Z') children.push_back(process.pid);
    return children;
}

std::string listed(const std::vector<pid_t>& pids) {
    std::string text;
    for (pid_t pid : pids) text.append(" ").append(std::to_string(pid));
    return text.empty() ? " none" : text;
}

// Waits at most `timeout` for the program to end, leaving it unreaped: once the harness reaps
// it, it kills what is left of its group, which would hide a process left behind.
bool endsWithin(pid_t pid, Duration timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

// No process of the program's group runs a moment after the program ended.
void expectNothingLeftOf(pid_t program, const std::vector<pid_t>& boxProcesses) {
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    std::vector<pid_t> left = runningInGroup(program);
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
        left = runningInGroup(program);
    }
    EXPECT_TRUE(left.empty()) << "left running:" << listed(left)
                              << "; the box was shown by:" << listed(boxProcesses);
}

struct Ending {
    const char* name;
    int signal;  // 0: Return answers the box
    ExitStatus expected;
};
void PrintTo(const Ending& ending, std::ostream* out) { *out << ending.name; }

class ErrorBoxEnding : public ::testing::TestWithParam<Ending> {};

TEST_P(ErrorBoxEnding, TakesTheBoxAndEveryProcessOfTheProgram) {
#ifndef QUILLO_PATH
    GTEST_SKIP() << "the program was not built";
#else
    SKIP_WITHOUT_OWN_NETWORK();
    const Ending& ending = GetParam();
    Running quillo(linuxCopy("join"));
    ASSERT_NO_FATAL_FAILURE(quillo.toMenu());
    ASSERT_NO_FATAL_FAILURE(quillo.joins());  // nobody hosts in the test's own network
    const Display& display = quillo.display();
    const auto boxes = display.findWindowsTitled("Error", 10s);
    ASSERT_FALSE(boxes.empty()) << quillo.program().report();
    const pid_t program = quillo.program().pid();
    // The box is SDL's own, shown by a child of the program: the case this is about.
    const std::vector<pid_t> boxProcesses = childrenOf(program);
    ASSERT_FALSE(boxProcesses.empty()) << "the box is shown by no child process";

    if (ending.signal != 0) {
        ASSERT_EQ(::kill(program, ending.signal), 0);
    } else {
        boxes[0].sendKey("Return");  // its effect is checked below
    }
    ASSERT_TRUE(endsWithin(program, 10s)) << quillo.program().report();

    EXPECT_NO_FATAL_FAILURE(expectNothingLeftOf(program, boxProcesses));
    EXPECT_TRUE(display.findWindowsTitled("Error", 0ms).empty()) << "the box is still shown";
    const auto status = quillo.program().waitForExit(0ms);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, ending.expected) << quillo.program().report();
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ErrorBoxEnding,
    ::testing::Values(Ending{"Term", SIGTERM, ExitStatus{false, -1, SIGTERM}},
                      Ending{"Interrupt", SIGINT, ExitStatus{false, -1, SIGINT}},
                      Ending{"HangUp", SIGHUP, ExitStatus{false, -1, SIGHUP}},
                      Ending{"Answered", 0, exitedWith(3)}),
    [](const ::testing::TestParamInfo<Ending>& info) { return std::string(info.param.name); });

// The close question on the shared canvas, where the end signals are caught, and the program
// ended while it is open.
struct CanvasEnding {
    const char* name;
    std::function<void(LinkedPair&)> end;
    ExitStatus expected;
};
void PrintTo(const CanvasEnding& ending, std::ostream* out) { *out << ending.name; }

class CloseQuestionEnding : public ::testing::TestWithParam<CanvasEnding> {};

TEST_P(CloseQuestionEnding, TakesEveryProcessOfTheProgram) {
#ifndef QUILLO_PATH
    GTEST_SKIP() << "the program was not built";
#else
    SKIP_WITHOUT_OWN_NETWORK();
    LinkedPair pair(linuxCopy("host"), linuxCopy("join"));
    ASSERT_NO_FATAL_FAILURE(pair.link());
    Running& join = pair.join();
    ASSERT_TRUE(join.window()->close());
    std::optional<Window> question;
    for (int tries = 0; tries < 100 && !question; ++tries) {
        for (const Window& w : join.display().findWindowsTitled("Quillo", 0ms))
            if (w.id() != join.window()->id()) question = w;
        if (!question) std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(question.has_value()) << join.program().report();
    const pid_t program = join.program().pid();
    const std::vector<pid_t> boxProcesses = childrenOf(program);
    ASSERT_FALSE(boxProcesses.empty()) << "the question is shown by no child process";

    GetParam().end(pair);
    ASSERT_TRUE(endsWithin(program, 20s))
        << join.program().report() << "\nstill running:" << listed(runningInGroup(program));
    EXPECT_NO_FATAL_FAILURE(expectNothingLeftOf(program, boxProcesses));
    const auto status = join.program().waitForExit(0ms);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, GetParam().expected) << join.program().report();
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Ways, CloseQuestionEnding,
    ::testing::Values(
        CanvasEnding{"Term", [](LinkedPair& p) { ::kill(p.join().program().pid(), SIGTERM); },
                     exitedWith(0)},
        CanvasEnding{"DisplayLost", [](LinkedPair& p) { p.join().endDisplay(); }, exitedWith(1)}),
    [](const ::testing::TestParamInfo<CanvasEnding>& info) {
        return std::string(info.param.name);
    });

}  // namespace
