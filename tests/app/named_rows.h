// Rows of the parameterised tables carry a `name`: the test is named after it, and a row
// prints as its name (a hidden friend `PrintTo` in each row type) instead of its raw bytes.
#pragma once

#include <gtest/gtest.h>

#include <string>

struct RowName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

#define PRINTS_AS_ITS_NAME(Row) \
    friend void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }
