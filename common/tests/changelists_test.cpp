/*
 * Checks that change lists flattened to plain string arrays parse back to the same rows, also from
 * an offset in a joined array, and that arrays too short or negative arguments yield no value.
 */
#include "common/changelists.h"

#include <gtest/gtest.h>

using namespace vendrel;

TEST(ChangeLists, FlattenAndParseAreInverseAcrossConcatenatedGrids)
{
    QVector<InsertedRow> ins{{"iGoodsID,fQty", "12,3", "iid=0", "SN1,SN2", "iid"},
                             {"iGoodsID,fQty", "13,1", "iid=0", "", "iid"}};
    QVector<UpdatedRow> upd{{"fQty=2", "iid=7", "iid=0", "iid=7"}};
    QVector<DeletedRow> del{{"iid=8"}, {"iid=9"}};
    // Two grids' inserted rows travel in one array.
    QStringList all = flattenInserted(ins) + flattenInserted({ins[0]});
    auto first = parseInserted(all, 2, 0);
    // The offset counts strings, not rows: it skips the two rows of the first grid.
    auto second = parseInserted(all, 1, 2 * kInsertedRowWidth);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, ins);
    EXPECT_EQ(second->at(0), ins[0]);
    EXPECT_EQ(*parseUpdated(flattenUpdated(upd), 1), upd);
    EXPECT_EQ(*parseDeleted(flattenDeleted(del), 2), del);
    EXPECT_TRUE(parseDeleted({}, 0)->isEmpty());
}

TEST(ChangeLists, ShortArraysAndBadCountsAreRefused)
{
    const QStringList four{"a", "b", "c", "d"};
    EXPECT_FALSE(parseInserted(four, 1));
    EXPECT_FALSE(parseUpdated(four, 1, 1));
    EXPECT_FALSE(parseUpdated(four, -1));
    EXPECT_FALSE(parseDeleted(four, 5));
    EXPECT_FALSE(parseDeleted(four, 1, -1));
    // Start plus count is 0x80000000, one beyond the largest 32-bit int.
    EXPECT_FALSE(parseDeleted(four, 0x40000000, 0x40000000)); // no overflow
}
