/*
 * A single test that succeeds without calling any DSP code.
 */
#include <gtest/gtest.h>
TEST(Placeholder, Runs) { SUCCEED(); }
