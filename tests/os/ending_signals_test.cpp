// Any signal that ends a program removes the temporaries beside its outputs first, and ends it
// as the signal would have. An editor that defers ending signals keeps its recovery copies
// before it ends; one that never gets round to it, or a user who sends the signal twice, still
// ends it, while the session's SIGHUP after its SIGTERM does not cut the copies short. Each case
// runs in a child process, which ends as the signal says.
#include "scratch_folder.h"
#include "veilnote/os/temporary_files.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace veilnote::os {
namespace {

// A child that wrote a temporary beside an output, registered it, and then is sent `signal`:
// it must end as that signal ends a program, the temporary gone.
class EverySignal : public ::testing::TestWithParam<int>, protected test::ScratchFolder {};

TEST_P(EverySignal, RemovesTheTemporariesAndEndsAsTheSignalWould) {
    const int signal = GetParam();
    put(".report.txt.a1b2c3d4", "partial plaintext");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        removeTemporariesOnSignals();
        const int folder = ::open(dir().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || registerTemporary(folder, ".report.txt.a1b2c3d4") < 0) {
            ::_exit(2);
        }
        const char byte = 1;
        if (::write(ready[1], &byte, 1) != 1) {
            ::_exit(2);
        }
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ASSERT_EQ(::kill(child, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), signal);
    EXPECT_EQ(entries(), std::vector<std::string>{}) << sigabbrev_np(signal);
}

// The program's own faults are the sanitizers' to report where they run.
constexpr int signalsThatEnd[] = {
    SIGINT,  SIGTERM,   SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU,
    SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR,  SIGSYS,  SIGTRAP, SIGABRT,
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    SIGSEGV, SIGBUS,
#endif
};

INSTANTIATE_TEST_SUITE_P(Ending, EverySignal, ::testing::ValuesIn(signalsThatEnd),
                         [](const auto& each) { return std::string(sigabbrev_np(each.param)); });

enum class Child { keepsAndEnds, neverEnds, getsTheSameSignalAgain, getsAnotherEndingSignal };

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
        case Child::getsTheSameSignalAgain:
            ::raise(SIGTERM);
            ::_exit(3); // not reached
        case Child::getsAnotherEndingSignal: {
            // systemd's SIGHUP right after its SIGTERM: the copies are still kept.
            ::raise(SIGHUP);
            const unsigned char kept = 'K';
            if (::write(pipeFds[1], &kept, 1) != 1) {
                ::_exit(4);
            }
            endAsSignalled(SIGTERM);
        }
        }
        ::_exit(2);
    }
    ::close(pipeFds[1]);
    unsigned char told[2] = {};
    const ssize_t got = ::read(pipeFds[0], told, 1);
    const bool read = got == 1;
    const bool kept = ::read(pipeFds[0], told + 1, 1) == 1 && told[1] == 'K';
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(read && told[0] == SIGTERM, GetParam().toldTheLoop);
    EXPECT_EQ(kept, GetParam().child == Child::getsAnotherEndingSignal);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(
    Deferred, EndingSignals,
    ::testing::Values(Case{"keepsAndEnds", Child::keepsAndEnds, true},
                      Case{"neverEnds", Child::neverEnds, true},
                      Case{"getsTheSameSignalAgain", Child::getsTheSameSignalAgain, true},
                      Case{"getsAnotherEndingSignal", Child::getsAnotherEndingSignal, true}),
    [](const auto& each) { return std::string(each.param.name); });

} // namespace
} // namespace veilnote::os
