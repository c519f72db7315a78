/*
 * Checks that a Result keeps its value or error side through copies and moves, and that the
 * objects inside are destroyed exactly once. One type serves as both value and error, and its
 * shared live count is compared along the way and again once the scope closes. A second test
 * stores move-only values in a growing vector.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace {

using melvora::failure;
using melvora::Result;

// Counts the live objects, so that a missed or a repeated destruction shows.
struct Counted {
    static inline int live = 0;
    std::string text;
    explicit Counted(std::string t) : text(std::move(t)) { ++live; }
    Counted(const Counted& o) : text(o.text) { ++live; }
    Counted(Counted&& o) noexcept : text(std::move(o.text)) { ++live; }
    Counted& operator=(const Counted&) = default;
    // Assignment neither creates nor ends an object, so the count stays put.
    Counted& operator=(Counted&&) noexcept = default;
    ~Counted() { --live; }
};

using R = Result<Counted, Counted>;

// Both sides hold the same type, so only the failure() wrapper tells an error from a value.
R value(const char* t) { return Counted(t); }
R error(const char* t) { return failure(Counted(t)); }

TEST(Result, CopiesAndMovesKeepTheSideAndDestroyEachObjectOnce) {
    Counted::live = 0;
    struct Case {
        const char* name;
        bool target_ok;
        bool source_ok;
    };
    for (const Case& c : {Case{"value over value", true, true}, Case{"error over value", true, false},
                          Case{"value over error", false, true}, Case{"error over error", false, false}}) {
        SCOPED_TRACE(c.name);
        {
            R target = c.target_ok ? value("old") : error("old");
            R source = c.source_ok ? value("new") : error("new");
            target = source;
            ASSERT_EQ(target.ok(), c.source_ok);
            EXPECT_EQ(c.source_ok ? target.value().text : target.error().text, "new");
            EXPECT_EQ(c.source_ok ? source.value().text : source.error().text, "new");
            EXPECT_EQ(Counted::live, 2);

            R moved_into = c.target_ok ? value("old") : error("old");
            moved_into = std::move(source);
            ASSERT_EQ(moved_into.ok(), c.source_ok);
            EXPECT_EQ(c.source_ok ? moved_into.value().text : moved_into.error().text, "new");
            // A moved-from source still holds a live object: target, source and moved_into make
            // three.
            EXPECT_EQ(Counted::live, 3);

            R copied(target);
            R taken(std::move(copied));
            EXPECT_EQ(taken.ok(), c.source_ok);
            // Adds copied, moved from but still alive, and taken to the three above.
            EXPECT_EQ(Counted::live, 5);
        }
        EXPECT_EQ(Counted::live, 0);
    }
}

TEST(Result, HoldsMoveOnlyValuesAndGrowsInAVector) {
    // No reserve here: growth has to relocate Results that cannot be copied.
    std::vector<Result<std::unique_ptr<int>, std::string>> results;
    for (int i = 0; i < 20; ++i) {
        if (i % 3 == 0) results.emplace_back(failure(std::string("échec ") + std::to_string(i)));
        else results.emplace_back(std::make_unique<int>(i));
    }
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(results[i].ok(), i % 3 != 0) << i;
        if (results[i]) EXPECT_EQ(*results[i].value(), i);
        else EXPECT_EQ(results[i].error(), "échec " + std::to_string(i));
    }
    // 1 % 3 is not 0, so this entry is a value; the rvalue call lets the pointer move out.
    std::unique_ptr<int> taken = std::move(results[1]).value();
    EXPECT_EQ(*taken, 1);
}

}  // namespace
