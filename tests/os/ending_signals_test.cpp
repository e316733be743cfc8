// An editor that defers ending signals keeps its recovery copies before it ends; one that never
// gets round to it, or a user who sends the signal twice, still ends it. Each case runs in a
// child process, which ends as the signal says.
#include "veilnote/os/temporary_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace veilnote::os {
namespace {

enum class Child { keepsAndEnds, neverEnds, getsASecondSignal };

struct Case {
    const char* name;
    Child child;
    bool toldTheLoop; // the signal reached the event loop's pipe
};

class EndingSignals : public ::testing::TestWithParam<Case> {};

TEST_P(EndingSignals, EndAsTheSignalSaysAfterTheProgramIsTold) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        deferEndingSignals(pipeFds[1], 1);
        ::raise(SIGTERM); // the handler writes to the pipe and returns
        switch (GetParam().child) {
        case Child::keepsAndEnds:
            endAsSignalled(SIGTERM);
        case Child::neverEnds:
            for (;;) {
                ::pause(); // the grace period's alarm ends it
            }
        case Child::getsASecondSignal:
            ::raise(SIGINT);
            ::_exit(3); // not reached
        }
        ::_exit(2);
    }
    ::close(pipeFds[1]);
    unsigned char told = 0;
    const bool read = ::read(pipeFds[0], &told, 1) == 1;
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(read && told == SIGTERM, GetParam().toldTheLoop);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Deferred, EndingSignals,
                         ::testing::Values(Case{"keepsAndEnds", Child::keepsAndEnds, true},
                                           Case{"neverEnds", Child::neverEnds, true},
                                           Case{"getsASecondSignal", Child::getsASecondSignal,
                                                true}),
                         [](const auto& each) { return std::string(each.param.name); });

} // namespace
} // namespace veilnote::os
