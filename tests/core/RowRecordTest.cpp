/*
 * Builds records from rows of a hand-made result and compares them whole.
 */
#include "core/RecordStore.h"
#include "platform/db/Query.h"

#include <gtest/gtest.h>

using kv::core::Record;
using kv::core::RowRecord;

TEST(RowRecord, ARowOfAReadResultByColumnName)
{
    kv::db::RowSet rs;
    rs.columns = {"ISN", "GNOS", "DZESTS"};
    // The first row's empty DZESTS must stay in its record as a key with an invalid QVariant, not
    // be left out.
    rs.rows = {{1, "Matemātika", QVariant()}, {2, "Fizika", 1}};
    const struct {
        int row;
        Record expected;
    } cases[] = {
        {0, {{"ISN", 1}, {"GNOS", "Matemātika"}, {"DZESTS", QVariant()}}},
        {1, {{"ISN", 2}, {"GNOS", "Fizika"}, {"DZESTS", 1}}},
        {2, {}}, // no such row
        {-1, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RowRecord(rs, c.row), c.expected) << c.row;
    // No row is named here, and the result has none to give.
    EXPECT_TRUE(RowRecord(kv::db::RowSet{}).isEmpty());
}
