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
    // Spans give both tables one type, so a single loop covers them whatever their lengths.
    for (TList list : {TList(WritableMedia), TList(ReadOnlyMedia)})
        for (const TTestMedium &medium : list) {
            vdrive::TMedium m;
            std::string file, error;
            // The file part has a colon of its own: the parser must cut at the first two colons
            // only and keep "C:/x/d.img" whole.
            ASSERT_TRUE(vdrive::ParseSpec(VirtualDriveAddress(medium.Name, "C:/x/d.img"), &m, &file,
                                          &error))
                << medium.Name;
            EXPECT_STREQ(vdrive::MediumName(m), medium.Name);
            EXPECT_EQ(file, "C:/x/d.img");
        }
    struct {
        const char *Spec;
        // Null where only the refusal matters and not its wording. That row shows that medium
        // names are matched by case: dvd+rw is known, DVD+RW is not.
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
        // Attach must refuse the same specs as the parser. It may write to error as well, so this
        // comes after the text has been compared.
        EXPECT_EQ(vdrive::Attach(c.Spec, &error), nullptr);
    }
}

// Runs each test with the variables that steer the default spec unset, so the environment of the
// host cannot decide the result, and puts them back afterwards.
class DefaultSpec : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char *name :
             {"PLIVANTO_VIRTUAL_DRIVE", "XDG_STATE_HOME", "HOME", "LOCALAPPDATA"}) {
            const char *value = std::getenv(name);
            // The value is copied because the pointer from getenv may not survive the next change
            // of the environment. nullopt keeps a variable that was unset apart from one that was
            // set but empty.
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

// Variables are added and none is cleared in between, so each expectation also proves an order of
// precedence: XDG_STATE_HOME beats HOME, and PLIVANTO_VIRTUAL_DRIVE beats both.
TEST_F(DefaultSpec, FollowsTheVariableThenTheStateDirectory) {
#ifdef _WIN32
    // HOME and XDG_STATE_HOME are decoys here: the expected path is built from LOCALAPPDATA alone.
    SetEnvironment("HOME", "C:\\home\\u");
    SetEnvironment("XDG_STATE_HOME", "C:\\st");
    SetEnvironment("LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local");
    EXPECT_EQ(vdrive::DefaultSpec(),
              "virtual:dvd+rw:C:\\Users\\u\\AppData\\Local\\plivanto\\virtual-dvd+rw.img");
#else
    // The decoy on this side: LOCALAPPDATA must leave no trace in the paths below.
    SetEnvironment("LOCALAPPDATA", "/windows/only");
    SetEnvironment("HOME", "/home/u");
    EXPECT_EQ(vdrive::DefaultSpec(),
              "virtual:dvd+rw:/home/u/.local/state/plivanto/virtual-dvd+rw.img");
    // XDG_STATE_HOME stands in for the whole of $HOME/.local/state, so only
    // plivanto/virtual-dvd+rw.img is added to it.
    SetEnvironment("XDG_STATE_HOME", "/var/st");
    EXPECT_EQ(vdrive::DefaultSpec(), "virtual:dvd+rw:/var/st/plivanto/virtual-dvd+rw.img");
#endif
    // A full spec is handed back as it stands, medium included: cd-r here, not the dvd+rw of the
    // built-in default.
    SetEnvironment("PLIVANTO_VIRTUAL_DRIVE", "virtual:cd-r:/tmp/x.img");
    EXPECT_EQ(vdrive::DefaultSpec(), "virtual:cd-r:/tmp/x.img");
    SetEnvironment("PLIVANTO_VIRTUAL_DRIVE", "none");
    EXPECT_EQ(vdrive::DefaultSpec(), "");
}

TEST_F(DefaultSpec, WithoutAHomeUsesTheTemporaryDirectory) {
    // SetUp has cleared every variable that names a folder. The temporary directory depends on the
    // host, so the expected path comes from the same library call and not from a literal.
    auto expected = std::filesystem::temp_directory_path() / "plivanto" / "virtual-dvd+rw.img";
    EXPECT_EQ(vdrive::DefaultSpec(), VirtualDriveAddress("dvd+rw", expected));
}

TEST(Registry, OneRecorderPerSpecUntilForgotten) {
    auto file = MakeTestDir() / "disc.img";
    std::string spec = VirtualDriveAddress("bd-r", file);
    auto a = vdrive::Attach(spec);
    ASSERT_NE(a, nullptr);
    // The same recorder, not an equal one: a second Attach of a spec shares the first one's.
    EXPECT_EQ(vdrive::Attach(spec), a);
    EXPECT_EQ(vdrive::Find(spec), a);
    EXPECT_EQ(a->GetMedium(), vdrive::TMedium::BDR);
    EXPECT_EQ(a->DiscFile(), file.string());
    vdrive::Forget(spec);
    EXPECT_EQ(vdrive::Find(spec), nullptr);

    TDeviceHandle handle = InvalidDeviceHandle;
    int osError = -1;
    ASSERT_TRUE(VirtualOpen(spec.c_str(), &handle, &osError));
    // Forget emptied the registry entry, so VirtualOpen had to attach a new recorder to the same
    // file.
    EXPECT_NE(vdrive::Find(spec), a) << "read afresh";
    EXPECT_TRUE(VirtualClose(handle));
    // A handle closes once; the second close reports failure.
    EXPECT_FALSE(VirtualClose(handle));
    TTransportCall call;
    // All zeros is a well-formed TEST UNIT READY, so only the closed handle can explain that the
    // call is not delivered.
    uint8_t cdb[6] = {};
    call.Cdb = cdb;
    call.CdbLength = 6;
    VirtualSend(handle, call);
    EXPECT_FALSE(call.Delivered) << "a closed handle reaches no drive";
    vdrive::Forget(spec);
}

} // namespace

// PLIVANTO_VIRTUAL_PACE holds the recorders a program opens by drive string to a recorder's
// top speed (what the several-drive benchmark burns through plivanto-cli at); a value that is
// not a speed in kB/s leaves the medium's own steps, unthrottled at the top.
TEST(Registry, PaceFromTheEnvironmentHoldsTheTopSpeed) {
    struct {
        const char *Value;
        uint16_t TopKBs;
        // Whether the top speed is throttled as well: true only for a value taken as a speed. 12x
        // has a trailing letter, and 70000 does not fit the 16-bit speed field (at most 65535).
        bool Held;
    } cases[] = {
        {"53946", 53946, true}, {"8990", 8990, true}, {nullptr, 35960, false}, {"", 35960, false},
        {"12x", 35960, false},  {"0", 35960, false},  {"70000", 35960, false},
    };
    const char *saved = std::getenv("PLIVANTO_VIRTUAL_PACE");
    std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
    auto dir = MakeTestDir();
    for (const auto &c : cases) {
        // Set before the recorder is created: the open below has to pick the value up.
        SetEnvironment("PLIVANTO_VIRTUAL_PACE", c.Value);
        std::string spec = VirtualDriveAddress("bd-r", dir / "disc.img");
        // As a program does: the address checked first, then opened.
        std::string reason;
        bool malformed = false;
        ASSERT_TRUE(VirtualCheckAddress(spec, &reason, &malformed)) << reason;
        TDeviceHandle handle = InvalidDeviceHandle;
        ASSERT_TRUE(VirtualOpen(spec.c_str(), &handle, nullptr));
        // MODE SENSE (10) of the capabilities page: the maximum write speed in bytes 18-19.
        uint8_t cdb[10] = {0x5A, 0, 0x2A, 0, 0, 0, 0, 0, 255, 0};
        uint8_t data[255] = {};
        TTransportCall call;
        call.Cdb = cdb;
        call.CdbLength = sizeof cdb;
        call.Data = data;
        call.DataLength = sizeof data;
        call.Direction = TDataDirection::In;
        VirtualSend(handle, call);
        ASSERT_TRUE(call.Delivered);
        // The page follows the 8-byte mode parameter header. 53946 is D2BAh, so byte 18 holds D2h
        // and byte 19 BAh.
        const uint8_t *page = data + 8;
        EXPECT_EQ(page[18] << 8 | page[19], c.TopKBs) << (c.Value ? c.Value : "unset");
        auto recorder = vdrive::Find(spec);
        ASSERT_NE(recorder, nullptr);
        EXPECT_EQ(recorder->Options().ThrottleTopSpeed, c.Held) << (c.Value ? c.Value : "unset");
        VirtualClose(handle);
        // Each round uses the same spec. Without this the next one would be given this round's
        // recorder, with its speed, and not a new one.
        vdrive::Forget(spec);
    }
    SetEnvironment("PLIVANTO_VIRTUAL_PACE", restore ? restore->c_str() : nullptr);
}
