// The one module search every host runs: the folders of the variables' paths come first, each
// folder once, the host's own after them in their order.
#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/host/module_list.h"
#include "platform/host/rows_span.h"

namespace {

// value nullptr unsets the variable.
void SetVariable(const char* name, const char* value) {
#ifdef _WIN32
    _putenv_s(name, value ? value : "");
#else
    if (value) setenv(name, value, 1); else unsetenv(name);
#endif
}

struct SearchCase {
    const char* wpg_module;   // nullptr: unset
    const char* wpg2_module;  // nullptr: unset
    std::vector<std::string> host;
    std::vector<std::string> expected;
};

TEST(SearchFolders, VariablesFoldersFirstThenTheHostsEachOnce) {
    const SearchCase cases[] = {
        {nullptr, nullptr, {"/a", "/b"}, {"/a", "/b"}},
        {"", "", {"/a"}, {"/a"}},
        {"/m/libwpgfilter.so", nullptr, {"/a"}, {"/m", "/a"}},
        {nullptr, "/n/libwpg2filter.so", {"/a"}, {"/n", "/a"}},
        {"/m/libwpgfilter.so", "/m/libwpg2filter.so", {"/a", "/m"}, {"/m", "/a"}},
        {"/m/libwpgfilter.so", "/n/x.so", {"/a", "/a"}, {"/m", "/n", "/a"}},
        {"libwpgfilter.so", nullptr, {}, {"."}},
        {"/libwpgfilter.so", nullptr, {"/a"}, {"/", "/a"}},
    };
    for (const SearchCase& c : cases) {
        SetVariable("WPG_MODULE", c.wpg_module);
        SetVariable("WPG2_MODULE", c.wpg2_module);
        EXPECT_EQ(SearchFolders(c.host), c.expected) << (c.wpg_module ? c.wpg_module : "(unset)");
    }
    SetVariable("WPG_MODULE", nullptr);
    SetVariable("WPG2_MODULE", nullptr);
}

TEST(RowsSpan, TheLastRowEndsTheSpanAndNothingPassesPtrdiffMax) {
    const struct {
        uint64_t rows, stride, row_bytes;
        bool ok;
        size_t span;
    } cases[] = {
        {1, 16, 16, true, 16},
        {3, 20, 16, true, 56},
        {1, UINT64_MAX, 16, true, 16},
        {0, 16, 16, false, 0},
        {2, 15, 16, false, 0},
        {3, (uint64_t)PTRDIFF_MAX / 2 + 1, 16, false, 0},
        {2, (uint64_t)PTRDIFF_MAX - 16, 16, true, (size_t)PTRDIFF_MAX},
        {2, (uint64_t)PTRDIFF_MAX - 16, 17, false, 0},
        {UINT64_MAX, UINT64_MAX, 1, false, 0},
    };
    for (const auto& c : cases) {
        size_t span = 0;
        EXPECT_EQ(RowsSpan(c.rows, c.stride, c.row_bytes, &span), c.ok) << c.rows << " x " << c.stride;
        if (c.ok) {
            EXPECT_EQ(span, c.span);
        }
    }
}

}  // namespace
