// A burn that would spoil the disc or could not work is refused before any thread starts:
// BurnISOImage says False, nothing is written, and the text names the problem.
#include "burn_fixture.h"

namespace {

// What happens to the disc before the refusal under test: it stays blank, takes one burn that
// leaves it appendable, or takes one that closes it for good.
enum class TPrepare { Nothing, Burn, BurnAndFinalize };

struct TRefusalCase {
    const char *Name;
    const char *Medium;
    TPrepare Prepare;
    bool TestWrite;
    uint32_t Capacity; // sectors; 0: the medium's own
    int64_t ImageBytes;
    // Each fragment has to occur somewhere in the error text; the rest of the wording is free to
    // change.
    std::vector<const char *> TextHas;
};

class Refused : public BurnTest, public ::testing::WithParamInterface<TRefusalCase> {};

TEST_P(Refused, BeforeAnyThreadStartsWithAOneLineReason) {
    const TRefusalCase &c = GetParam();
    auto options = FastOptions();
    options.CapacitySectors = c.Capacity;
    Load(c.Medium, options);
    if (c.Prepare != TPrepare::Nothing) {
        Burner->SetFinalizeDisc(c.Prepare == TPrepare::BurnAndFinalize);
        // 65536 bytes are 32 sectors. The asserts stop the case here if this burn fails, because
        // the disc would then not be in the state the row asks for.
        ASSERT_TRUE(Burn(MakeImage(65536, "first.iso"))) << Burner->GetErrorText();
        ASSERT_FALSE(WriteFailed);
        Reload(); // a fresh component: no thread of the first burn is left
    }
    // Set only now, so that the preparing burn really writes and the setting lands on the
    // component that Reload made.
    Burner->SetTestWrite(c.TestWrite);
    // The preparing burn may already have counted a completion, so the check at the end compares
    // with this value and not with zero.
    int done = WriteDone;

    EXPECT_FALSE(Burner->BurnISOImage(MakeImage(c.ImageBytes).string()));
    // Reading the text also resets it, so it is kept in a local for the checks below; the second
    // read further down gets the default text.
    std::string text = Burner->GetErrorText();
    for (const char *part : c.TextHas)
        EXPECT_NE(text.find(part), std::string::npos) << "'" << part << "' not in: " << text;
    EXPECT_EQ(text.find('\n'), std::string::npos) << text;
    EXPECT_EQ(Burner->GetErrorText(), "Unknown/No Error!") << "reported once";

    EXPECT_FALSE(Burner->Context().Threads.Cache.joinable());
    EXPECT_FALSE(Burner->Context().Threads.Write.joinable());
    EXPECT_EQ(Burner->Context().ImageFile, nullptr) << "the image is closed again";
    EXPECT_EQ(Burner->GetState(), 0);
    // Zero is expected in the prepared cases too, although their first burn wrote: the count
    // covers only what was sent since the Reload.
    EXPECT_EQ(CountOf(op::Write10), 0);
    EXPECT_EQ(CountOf(op::CloseTrackSession), 0);
    EXPECT_EQ(CountOf(op::ModeSelect10), 0) << "not even the write parameters";
    // Delivers whatever is queued; without this call a completion posted by mistake would go
    // unnoticed.
    Burner->ProcessMessages();
    EXPECT_EQ(WriteDone, done);
}

// The first row is one sector too large (1001 against 1000). Rows with capacity 0 burn a single
// sector, so that size cannot be the reason for their refusal.
const TRefusalCase Cases[] = {
    {"image_larger_than_the_disc",
     "dvd+rw",
     TPrepare::Nothing,
     false,
     1000,
     1001 * 2048,
     {"1001", "1000"}},
    {"image_larger_than_a_blank_dvd_r",
     "dvd-r",
     TPrepare::Nothing,
     false,
     1008,
     2000 * 2048,
     {"2000", "DVD-R"}},
    {"complete_cd_r", "cd-r", TPrepare::BurnAndFinalize, false, 0, 2048, {"CD-R", "complete"}},
    {"appendable_dvd_r", "dvd-r", TPrepare::Burn, false, 0, 2048, {"DVD-R", "1 session"}},
    {"appendable_bd_r", "bd-r", TPrepare::Burn, false, 0, 2048, {"BD-R", "1 session"}},
    {"written_cd_rw", "cd-rw", TPrepare::Burn, false, 0, 2048, {"CD-RW", "erase"}},
    {"written_dvd_rw", "dvd-rw", TPrepare::Burn, false, 0, 2048, {"DVD-RW", "erase"}},
    {"test_write_on_dvd_plus_r",
     "dvd+r",
     TPrepare::Nothing,
     true,
     0,
     2048,
     {"DVD+R", "test write"}},
    {"test_write_on_dvd_plus_r_dl", "dvd+r-dl", TPrepare::Nothing, true, 0, 2048, {"test write"}},
    {"test_write_on_dvd_plus_rw",
     "dvd+rw",
     TPrepare::Nothing,
     true,
     0,
     2048,
     {"DVD+RW", "test write"}},
    {"test_write_on_dvd_ram",
     "dvd-ram",
     TPrepare::Nothing,
     true,
     0,
     2048,
     {"DVD-RAM", "test write"}},
    {"test_write_on_bd_r", "bd-r", TPrepare::Nothing, true, 0, 2048, {"BD-R", "test write"}},
    {"test_write_on_bd_re", "bd-re", TPrepare::Nothing, true, 0, 2048, {"BD-RE", "test write"}},
};

INSTANTIATE_TEST_SUITE_P(Checks, Refused, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TRefusalCase> &p) {
                             // The name becomes part of the test's name, where GoogleTest takes
                             // only letters, digits and underscores and wants no duplicates.
                             return std::string(p.param.Name);
                         });

using BurnStart = BurnTest;

TEST_F(BurnStart, RefusesAReadOnlyDisc) {
    {
        // The inner scope closes the stream, so all 8 sectors are in the file before Load.
        std::ofstream rom(DiscPath(), std::ios::binary);
        rom << std::string(8 * 2048, 'x');
    }
    Load("dvd-rom");
    EXPECT_FALSE(Burner->BurnISOImage(MakeImage(2048).string()));
    std::string text = Burner->GetErrorText();
    EXPECT_NE(text.find("read-only"), std::string::npos) << text;
    EXPECT_FALSE(Burner->Context().Threads.Cache.joinable());
    EXPECT_EQ(CountOf(op::Write10), 0);
}

// A reader holding a recordable disc: its write features are not current and its
// capability page has no write bit; without GET CONFIGURATION the page alone decides.
TEST_F(BurnStart, RefusesAMediumTheDriveCannotWrite) {
    for (bool getConfiguration : {true, false}) {
        auto options = FastOptions();
        options.Writer = false;
        options.HasGetConfiguration = getConfiguration;
        Load("cd-r", options);
        EXPECT_FALSE(Burner->BurnISOImage(MakeImage(2048).string()));
        // Both passes expect the same full sentence, whichever way the drive's ability was found
        // out.
        EXPECT_EQ(Burner->GetErrorText(), "This drive cannot write CD-R discs.");
        EXPECT_EQ(CountOf(op::Write10), 0);
        EXPECT_EQ(CountOf(op::ModeSelect10), 0);
        vdrive::Forget(Spec);
    }
}

TEST_F(BurnStart, MissingImageIsAnOpenError) {
    Load("dvd+rw");
    // Nothing creates this path. The image is opened before the first command goes out, hence the
    // empty trace below.
    EXPECT_FALSE(Burner->BurnISOImage((Dir / "missing.iso").string()));
    EXPECT_EQ(Burner->GetErrorText(), "Error opening file");
    EXPECT_FALSE(Burner->Context().Threads.Cache.joinable());
    EXPECT_EQ(Burner->GetState(), 0);
    EXPECT_TRUE(Trace().empty()) << "the drive is not even asked";
}

// The checks let a burn through on a disc that fits exactly.
TEST_F(BurnStart, ImageThatFillsTheDiscExactlyIsBurned) {
    auto options = FastOptions();
    // Counterpart of the 1001-sector row above: together they pin the limit to the exact sector.
    options.CapacitySectors = 1000;
    Load("dvd+rw", options);
    ASSERT_TRUE(Burn(MakeImage(1000 * 2048))) << Burner->GetErrorText();
    EXPECT_FALSE(WriteFailed);
    // 1000 sectors are 31 blocks of 32 plus 8 sectors, so the count must not be rounded up to
    // 1024.
    EXPECT_EQ(Burner->GetWrittenSectors(), 1000);
}

} // namespace
