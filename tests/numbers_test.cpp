/*
 * Pins how a tie is rounded: 2.5 goes to 2, not 3.
 */
#include <gtest/gtest.h>
#include "show/numbers.hpp"
TEST(Numbers, Placeholder) { EXPECT_EQ(show::nearest(2.5), 2); }
