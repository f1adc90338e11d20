/*
 * Checks a run of generated codes for length, range and repeats.
 */
#include "core/RandomCodes.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace kv::core;

TEST(RandomCode6, SixDigitsInRangeAndNotRepeating)
{
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString code = RandomCode6();
        ASSERT_EQ(code.size(), 6) << code.toStdString();
        // toInt() gives 0 for text that is no number, so the lower bound catches stray letters
        // too.
        const int n = code.toInt();
        EXPECT_GE(n, 100000);
        EXPECT_LT(n, 999999);
        seen << code;
    }
    // 200 draws from 899999 values: a handful of repeats at most.
    EXPECT_GT(seen.size(), 190);
}
