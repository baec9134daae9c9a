// A fresh imported tree per test, descriptions built from plain names, and guards that set the
// process locale or time zone for one test and put the old one back.
#pragma once
#include "environment.h"
#include "fs/qrxTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

inline TFindData MakeFindData(std::u16string_view name, uint32_t attributes = FileAttributeNormal,
                              std::u16string_view shortName = u"") {
    // Zeroing the whole description supplies the terminators, as copy_n writes none. A name longer
    // than its array is cut, and one that fills the array ends without a terminator.
    TFindData data{};
    data.FileAttributes = attributes;
    std::copy_n(name.begin(), std::min(name.size(), std::size(data.FileName)), data.FileName);
    std::copy_n(shortName.begin(), std::min(shortName.size(), std::size(data.AlternateFileName)),
                data.AlternateFileName);
    return data;
}

inline TFindData DirData(std::u16string_view name) {
    return MakeFindData(name, FileAttributeDirectory);
}

// The locale belongs to the whole process, so the guard has to outlive the calls that depend on
// it. The old name is copied into a string because a later setlocale may overwrite the buffer it
// returned. When the new name is unknown the locale stays as it was and ok() is false.
class ScopedLocale {
  public:
    explicit ScopedLocale(const char *name) : saved_(std::setlocale(LC_ALL, nullptr)) {
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~ScopedLocale() { std::setlocale(LC_ALL, saved_.c_str()); }
    bool ok() const { return ok_; }

  private:
    std::string saved_;
    bool ok_ = false;
};

// Windows' C library has no UTF-8 locale: the tests that need one are skipped there.
#ifdef _WIN32
#define REQUIRE_LOCALE(scoped, name)                                                               \
    if (!(scoped).ok())                                                                            \
    GTEST_SKIP() << "no locale " << (name)
#else
// ASSERT_TRUE returns from the enclosing function, so this belongs directly in a test body.
#define REQUIRE_LOCALE(scoped, name) ASSERT_TRUE((scoped).ok()) << "no locale " << (name)
#endif

class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char *tz) {
        // Unset and empty are kept apart: saved_ stays without a value when TZ did not exist, and
        // the destructor then passes a null pointer instead of a string.
        if (const char *old = std::getenv("TZ"))
            saved_ = old;
        SetEnvironment("TZ", tz);
        // The C library takes up a changed TZ here; the destructor repeats the call for the
        // restored value.
        tzset();
    }
    ~ScopedTimeZone() {
        SetEnvironment("TZ", saved_ ? saved_->c_str() : nullptr);
        tzset();
    }

  private:
    std::optional<std::string> saved_;
};

class TreeTest : public ::testing::Test {
  protected:
    void SetUp() override { ResetTree(tree); }
    void TearDown() override { FreeTree(tree); }

    // Sector 0 stands for an entry that is not on the disc yet.
    TFileEntry *AddFile(TDirNode *dir, std::u16string_view name, uint32_t sector = 0) {
        return AddEntry(tree, dir, MakeFindData(name), sector);
    }
    TDirNode *AddDir(TDirNode *parent, std::u16string_view name) {
        return AddDirectory(tree, parent, DirData(name));
    }
    std::vector<std::u16string> ListNames(const TDirNode *dir) const {
        std::vector<std::u16string> names;
        for (const TFileEntry *e = dir->FirstEntry; e != nullptr; e = e->Next)
            names.emplace_back(e->LongName);
        return names;
    }

    TImportedTree tree;
};
