// Found by fuzzing the query engine: the store kept a prepared statement for
// every field list it was ever asked for, so a long-running host's memory grew
// with each new kind of query (1 GB after ten million queries). It keeps a
// bounded number now, and queries beyond them still answer rightly.
#include <gtest/gtest.h>

#include <string>

#include "bbs/query/query.h"
#include "bbs/store/catalog.h"
#include "bbs/store/store.h"
#include "tests/support/backends.h"
#include "tests/support/opened.h"

namespace {

TEST(StoreStatements, EveryKindOfFieldListAnswersAndTheKeptStatementsStayBounded) {
    std::string error;
    bbs::store::Store::Options options;
    options.passwordCost = bbs::store::PasswordCost::Minimum;
    const std::string target = bbs::testing::freshTarget(":memory:", error);
    ASSERT_FALSE(target.empty()) << error;
    auto store = bbs::testing::opened(bbs::store::Store::open(target, options), error);
    ASSERT_TRUE(store) << error;
    bbs::store::UserRow u;
    u.first = "Una";
    u.last = "Zzyzx";
    const auto first = store->insertUser(u), second = store->insertUser(u);
    ASSERT_TRUE(first && second) << first.message() << second.message();
    const std::int64_t id = *first;

    bbs::query::QueryEngine engine(*store);
    const std::size_t fields = bbs::store::userTable().fields.size();
    const std::string filter = "id==" + std::to_string(id);
    int kinds = 0;
    for (std::size_t i = 0; i < fields; ++i) {
        for (std::size_t j = 0; j < fields; ++j) {
            // "0,i,j": the id first, so each answer can be checked.
            const std::string list = "0," + std::to_string(i) + "," + std::to_string(j);
            for (const char* f : {static_cast<const char*>(nullptr), filter.c_str()}) {
                auto run = engine.run("user", list, f);
                ASSERT_FALSE(run.refused()) << list << ": " << run.message();
                bbs::query::Delivery d;
                ASSERT_TRUE(run.next(d)) << list;
                const std::uint8_t* rec = f ? d.bytes.data() : d.bytes.data() + 4;
                if (!f) {
                    ASSERT_EQ(d.bytes[0], 2) << list << ": both users";
                }
                EXPECT_EQ(rec[0] | rec[1] << 8, id) << list;
                ++kinds;
            }
        }
    }
    EXPECT_GT(kinds, 2 * static_cast<int>(bbs::store::Store::kMaxKept));
    EXPECT_LE(store->keptStatements(), bbs::store::Store::kMaxKept + 64);
}

}  // namespace
