/*
 * Checks LookupCues on small tables. The texts of the entries with start <= time <= end are joined
 * in key order, an empty string means that no entry is active, and a null pointer answers a
 * negative time. The caller owns the result string and passes it again on later calls, so the
 * cases also pin down what a repeated or negative lookup does to an earlier answer.
 */
#include "subtitle/cue_lookup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "subtitle/xc_string.h"
#include "subtitle/xc_wstring.h"

namespace {

struct Entry {
    int64_t start;
    int64_t end;
    xcString text;
};

// Spells a null answer as "(null)" so that a case can tell it from the empty string. The text is
// copied while result is still alive.
std::string At(const std::map<int32_t, Entry>& table, int64_t time) {
    xcString result;
    const char* text = LookupCues(table, time, result);
    return text ? text : "(null)";
}

TEST(CueLookupTest, AnswersActiveEntriesInKeyOrderWithInclusiveEnds) {
    const std::map<int32_t, Entry> overlap = {{1, {1000, 5000, xcString("A\n")}},
                                              {2, {3000, 8000, xcString("B\n")}}};
    // Key 1 starts after key 2, so at 5500 the answer "late" before "early" shows that keys, not
    // start times, set the order.
    const std::map<int32_t, Entry> keyOrder = {{1, {5000, 9000, xcString("late\n")}},
                                               {2, {1000, 6000, xcString("early\n")}}};
    const std::map<int32_t, Entry> single = {{1, {1000, 4000, xcString("x\n")}}};
    // Entry 5 lasts for the single instant 5. Entry 7 ends before it starts, so it is absent even
    // at its own start, 9.
    const std::map<int32_t, Entry> odd = {{0, {0, 10, xcString("zero\n")}},
                                          {5, {5, 5, xcString("point\n")}},
                                          {7, {9, 3, xcString("never\n")}}};
    const std::map<int32_t, Entry> empty;
    struct Case {
        const std::map<int32_t, Entry>* table;
        int64_t time;
        const char* expected;
    } cases[] = {
        {&single, 1000, "x\n"},
        {&single, 2500, "x\n"},
        {&single, 4000, "x\n"},
        {&single, 999, ""},
        {&single, 4001, ""},
        {&overlap, 4000, "A\nB\n"},
        {&overlap, 6000, "B\n"},
        {&overlap, 9000, ""},
        {&keyOrder, 5500, "late\nearly\n"},
        {&odd, 5, "zero\npoint\n"},
        {&odd, 4, "zero\n"},
        {&odd, 9, "zero\n"},
        {&empty, 0, ""},
        {&single, -1, "(null)"},
        {&empty, INT64_MIN, "(null)"},
        {&single, INT64_MAX, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(At(*c.table, c.time), c.expected);
    }
}

TEST(CueLookupTest, NegativeTimeKeepsTheEarlierAnswerAndBufferIsReused) {
    std::map<int32_t, Entry> table = {{1, {0, 100, xcString("first\n")}}};
    xcString result;
    const char* before = LookupCues(table, 50, result);
    ASSERT_STREQ(before, "first\n");
    // The null answer must leave result untouched, because before was obtained through it and is
    // read again below.
    EXPECT_EQ(LookupCues(table, -5, result), nullptr);
    EXPECT_STREQ(before, "first\n");
    EXPECT_STREQ(LookupCues(table, 50, result), "first\n");
    EXPECT_EQ(table.size(), 1u);
}

TEST(CueLookupTest, WideTablesAnswerCodeUnitsAsStored) {
    struct WideEntry {
        int64_t start;
        int64_t end;
        xcWString text;
    };
    const std::map<int32_t, WideEntry> table = {{3, {0, 10, xcWString(u"\u00e9\U0001F600\n")}}};
    xcWString result;
    const char16_t* text = LookupCues(table, 10, result);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text), u"\u00e9\U0001F600\n");
}

}  // namespace
