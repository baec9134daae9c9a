// The per-test temporary directories and the listener that removes them after each test.
#include "test_dir.h"

#include <gtest/gtest.h>

#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

// Runs after the test's fixture is gone, so no recorder or file of the test is still open.
class TRemoveTestDirs : public ::testing::EmptyTestEventListener {
  public:
    std::vector<std::filesystem::path> Dirs;

    void OnTestEnd(const ::testing::TestInfo &) override {
        for (const auto &dir : Dirs) {
            std::error_code ignored;
            std::filesystem::remove_all(dir, ignored);
        }
        Dirs.clear();
    }
};

TRemoveTestDirs &Remover() {
    static TRemoveTestDirs *remover = [] {
        auto *listener = new TRemoveTestDirs; // owned by the listener list from here on
        ::testing::UnitTest::GetInstance()->listeners().Append(listener);
        return listener;
    }();
    return *remover;
}

} // namespace

std::filesystem::path MakeTestDir(const std::string &prefix) {
    const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "-" + info->name()
                            : std::string("outside-a-test");
    for (char &c : name)
        if (c == '/')
            c = '-';
    auto dir = std::filesystem::temp_directory_path() /
               (prefix + "-" + std::to_string(getpid()) + "-" + name);
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    Remover().Dirs.push_back(dir);
    return dir;
}
