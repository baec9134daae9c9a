// A fresh temporary directory for the running test: unique per process and test, so that
// suites of several builds may run at the same time, and removed once the test has ended.
#pragma once
#include <filesystem>
#include <string>

// Empties the directory when an earlier call of the same test made it already.
std::filesystem::path MakeTestDir(const std::string &prefix = "plivanto");
