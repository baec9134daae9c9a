// The name generator for tables of test cases that carry their own Name.
#pragma once
#include <string>

struct TCaseName {
    template <typename Info> std::string operator()(const Info &info) const {
        return info.param.Name;
    }
};
