// Runs the engine's tests with every body hashed on the second thread, so that both ways of
// working meet the same expectations.
#include "veilnote/core/engine_tuning.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    veilnote::tuning::setParallelHashThreshold(0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
