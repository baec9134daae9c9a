// Drive specs, the default spec of the scan, and the registry behind the transport backend.
#include "environment.h"
#include "media_list.h"
#include "test_dir.h"
#include "vdrive/backend.h"
#include "vdrive/vdrive.h"
#include "virtual_drive_address.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <span>

namespace {

TEST(ParseSpec, AcceptsEveryMediumNameAndNothingElse) {
    using TList = std::span<const TTestMedium>;
    for (TList list : {TList(WritableMedia), TList(ReadOnlyMedia)})
        for (const TTestMedium &medium : list) {
            vdrive::TMedium m;
            std::string file, error;
            ASSERT_TRUE(vdrive::ParseSpec(VirtualDriveAddress(medium.Name, "C:/x/d.img"), &m, &file,
                                          &error))
                << medium.Name;
            EXPECT_STREQ(vdrive::MediumName(m), medium.Name);
            EXPECT_EQ(file, "C:/x/d.img");
        }
    struct {
        const char *Spec;
        const char *Error;
    } bad[] = {
        {"virtual:xyz:/tmp/d.img",
         "unknown medium 'xyz' (one of cd-r, cd-rw, dvd-r, dvd-rw, dvd-rw-ro, dvd+r, dvd+r-dl, "
         "dvd+rw, dvd-ram, bd-r, bd-re, cd-rom, dvd-rom, bd-rom)"},
        {"virtual:dvd+rw", "a virtual drive is virtual:MEDIUM:FILE"},
        {"virtual:dvd+rw:", "a virtual drive is virtual:MEDIUM:FILE"},
        {"/dev/sr0", "a virtual drive is virtual:MEDIUM:FILE"},
        {"virtual:DVD+RW:/tmp/d.img", nullptr},
    };
    for (const auto &c : bad) {
        vdrive::TMedium m;
        std::string file, error;
        EXPECT_FALSE(vdrive::ParseSpec(c.Spec, &m, &file, &error)) << c.Spec;
        if (c.Error) {
            EXPECT_EQ(error, c.Error);
        }
        EXPECT_EQ(vdrive::Attach(c.Spec, &error), nullptr);
    }
}

class DefaultSpec : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *name :
             {"PLIVANTO_VIRTUAL_DRIVE", "XDG_STATE_HOME", "HOME", "LOCALAPPDATA"}) {
            const char *value = std::getenv(name);
            Saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            SetEnvironment(name, nullptr);
        }
    }
    void TearDown() override {
        for (const auto &[name, value] : Saved)
            SetEnvironment(name.c_str(), value ? value->c_str() : nullptr);
    }
    std::vector<std::pair<std::string, std::optional<std::string>>> Saved;
};

TEST_F(DefaultSpec, FollowsTheVariableThenTheStateDirectory) {
#ifdef _WIN32
    SetEnvironment("HOME", "C:\\home\\u");
    SetEnvironment("XDG_STATE_HOME", "C:\\st");
    SetEnvironment("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local");
    EXPECT_EQ(vdrive::DefaultSpec(),
              "virtual:dvd+rw:C:\\Users\\u\\AppData\\Local\\plivanto\\virtual-dvd+rw.img");
#else
    SetEnvironment("LOCALAPPDATA", "/windows/only");
    SetEnvironment("HOME", "/home/u");
    EXPECT_EQ(vdrive::DefaultSpec(),
              "virtual:dvd+rw:/home/u/.local/state/plivanto/virtual-dvd+rw.img");
    SetEnvironment("XDG_STATE_HOME", "/var/st");
    EXPECT_EQ(vdrive::DefaultSpec(), "virtual:dvd+rw:/var/st/plivanto/virtual-dvd+rw.img");
#endif
    SetEnvironment("PLIVANTO_VIRTUAL_DRIVE", "virtual:cd-r:/tmp/x.img");
    EXPECT_EQ(vdrive::DefaultSpec(), "virtual:cd-r:/tmp/x.img");
    SetEnvironment("PLIVANTO_VIRTUAL_DRIVE", "none");
    EXPECT_EQ(vdrive::DefaultSpec(), "");
}

TEST_F(DefaultSpec, WithoutAHomeUsesTheTemporaryDirectory) {
    auto expected = std::filesystem::temp_directory_path() / "plivanto" / "virtual-dvd+rw.img";
    EXPECT_EQ(vdrive::DefaultSpec(), VirtualDriveAddress("dvd+rw", expected));
}

TEST(Registry, OneRecorderPerSpecUntilForgotten) {
    auto file = MakeTestDir() / "disc.img";
    std::string spec = VirtualDriveAddress("bd-r", file);
    auto a = vdrive::Attach(spec);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(vdrive::Attach(spec), a);
    EXPECT_EQ(vdrive::Find(spec), a);
    EXPECT_EQ(a->GetMedium(), vdrive::TMedium::BDR);
    EXPECT_EQ(a->DiscFile(), file.string());
    vdrive::Forget(spec);
    EXPECT_EQ(vdrive::Find(spec), nullptr);

    TDeviceHandle handle = InvalidDeviceHandle;
    int osError = -1;
    ASSERT_TRUE(VirtualOpen(spec.c_str(), &handle, &osError));
    EXPECT_NE(vdrive::Find(spec), a) << "read afresh";
    EXPECT_TRUE(VirtualClose(handle));
    EXPECT_FALSE(VirtualClose(handle));
    TTransportCall call;
    uint8_t cdb[6] = {};
    call.Cdb = cdb;
    call.CdbLength = 6;
    VirtualSend(handle, call);
    EXPECT_FALSE(call.Delivered) << "a closed handle reaches no drive";
    vdrive::Forget(spec);
}

} // namespace
