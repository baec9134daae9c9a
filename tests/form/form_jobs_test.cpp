// Burn, abort, erase and verify started from the window's buttons, with their memo lines, the
// progress display and the controls given back.
#include "app/form/display_text.h"
#include "case_name.h"
#include "form_fixture.h"
#include "iso_maker.h"
#include "scsi/command_trace.h"

#include <atomic>
#include <fstream>
#include <regex>

namespace {
// Follows one burn from the click to the idle window. The checks right after the click see the
// job's start. WaitFor then runs the window's events until a progress text appears, and the later
// checks see what the end of the job restores.
TEST_F(FormTest, ABurnShowsItsProgressLocksTheControlsAndGivesThemBack) {
    Attach("cd-r", SlowCdRecorder());
    Open();
    // The slow recorder and the slowest speed keep the job running long enough for a progress text
    // to be caught before the burn is over.
    ChooseSlowestCdSpeed();
    const int64_t size = 1200 * 1024;
    auto image = MakeImage(size);
    // An old line is put in so that the next check proves a started burn empties the memo before
    // writing its own first line.
    V().Memo = {"from before"};
    Burn(image);
    EXPECT_EQ(MemoLines(), Lines({"Writing ISO image to disc ... "}));
    EXPECT_TRUE(Enabled(C::AbortButton));
    EXPECT_TRUE(TimerRunning(TFormTimer::WriteTimer));
    for (TControl c : JobLockedControls())
        EXPECT_FALSE(Enabled(c)) << NameOf(c);

    // The total is 1200 * 1024 = 1,228,800 bytes; divided by 1,048,576 that is 1.17 MB. The amount
    // written, the percentage and the speed vary with timing, so only their form is matched.
    const std::regex amount(R"(^\d+\.\d\d/1\.17 MB \(\d+\.\d\d%\) @ \d+\.00 KB/s$)");
    ASSERT_TRUE(V().WaitFor([&] { return std::regex_match(Text(C::StatusEdit2), amount); }))
        << Text(C::StatusEdit2);
    EXPECT_TRUE(V().State(C::StatusEdit2).ShownFromStart);
    EXPECT_EQ(Text(C::StatusEdit1), " WRITING ");
    // The bar counts 2048-byte sectors: 1,228,800 / 2048 = 600.
    EXPECT_EQ(V().BarMax(), 600);
    EXPECT_GT(V().BarPosition(), 0);

    ASSERT_TRUE(WaitForMemoLine("Write done."));
    EXPECT_EQ(MemoLines(), Lines({"Writing ISO image to disc ... ", "Write done."}));
    EXPECT_EQ(Text(C::StatusEdit1), " IDLE ");
    EXPECT_EQ(V().BarPosition(), 0);
    EXPECT_FALSE(Enabled(C::AbortButton));
    EXPECT_FALSE(TimerRunning(TFormTimer::WriteTimer));
    for (TControl c : JobLockedControls()) // the option edits too, grey while unchecked
        EXPECT_TRUE(Enabled(c)) << NameOf(c);
    // Enabled and coloured are separate matters: the cache edit is given back enabled, yet keeps
    // the grey of an option whose box is not ticked.
    EXPECT_EQ(V().State(C::CacheSizeEdit).Colour, TEditColour::clBtnFace);
    // This check has to come last, because DiscBytes drops the recorder and attaches a new one in
    // order to read the disc file from the host.
    EXPECT_TRUE(DiscHoldsImage(DiscBytes(), size));
}

// Here the abort comes in the middle of writing. The wait for the WRITING status makes sure of
// that; clicking at once would test the start of the job instead, which
// AnAbortAsTheBurnStartsIsNotLost covers.
TEST_F(FormTest, AnAbortEndsTheBurnWithTheUsersReason) {
    Attach("cd-r", SlowCdRecorder());
    Open();
    ChooseSlowestCdSpeed();
    Burn(MakeImage(4 * 1024 * 1024));
    ASSERT_TRUE(V().WaitFor([&] { return Text(C::StatusEdit1) == " WRITING "; }));
    ASSERT_TRUE(V().Click(C::AbortButton));
    ASSERT_TRUE(WaitForMemoLine("Write done with error (Aborted by user)."));
    EXPECT_FALSE(Enabled(C::AbortButton));
    EXPECT_TRUE(Enabled(C::BurnButton));
}

// A BD image of 25 GB (sparse) burned at 2x, aborted once its amount shows: the amount is
// wider than the field and is shown from its first digit.
TEST_F(FormTest, TheAmountOfA25GBBurnIsShownFromItsFirstDigit) {
    vdrive::TOptions throttled = FastRecorderOptions();
    // Throttling holds the recorder to the chosen speed, so the burn is still under way when its
    // amount is read and when Abort is clicked.
    throttled.Throttle = true;
    Attach("bd-r", throttled);
    Open();
    ChooseSpeedEntry("2x (8,991 KB/s)");
    auto image = Dir / "bd.iso";
    // resize_file needs an existing file, so an empty one is created first and then stretched to
    // its full length without any data being written.
    std::ofstream(image).close();
    std::filesystem::resize_file(image, 25000000000);
    Burn(image);
    // 25,000,000,000 / 1,048,576 = 23,841.86, with the comma coming from the number format set in
    // main. This long total is what makes the text wider than its field.
    const std::regex amount(R"(^\d+\.\d\d/23,841\.86 MB \(\d+\.\d\d%\) @ \d+\.00 KB/s$)");
    ASSERT_TRUE(V().WaitFor([&] { return std::regex_match(Text(C::StatusEdit2), amount); }))
        << Text(C::StatusEdit2);
    EXPECT_TRUE(V().State(C::StatusEdit2).ShownFromStart);
    // At 8,991 KB/s the whole image would take around 45 minutes, far beyond the 60 seconds that a
    // wait allows, so the test ends the burn itself.
    V().Click(C::AbortButton);
    ASSERT_TRUE(WaitForMemoLine("Write done with error (Aborted by user)."));
    EXPECT_TRUE(V().State(C::StatusEdit2).ShownFromStart) << Text(C::StatusEdit2);
}

TEST_F(FormTest, ATestWriteSaysThatNothingWasRecorded) {
    Attach("cd-r");
    Open();
    ASSERT_TRUE(V().Click(C::TestWriteCheckBox));
    Burn(MakeImage(3 * 65536));
    // "Write done." is not the last line of a test write, so WaitForMemoLine could miss it when
    // the next line follows at once. The test looks for it anywhere in the memo, then runs the
    // remaining events to let the closing line arrive.
    ASSERT_TRUE(V().WaitFor([&] { return MemoHas("Write done."); }));
    V().RunEvents();
    EXPECT_EQ(MemoLines(), Lines({"Writing ISO image to disc ... ", "Write done.",
                                  "Test write: nothing was recorded on the disc."}));
    // The image is 3 * 65536 bytes and goes out in blocks of 65536, 32 sectors each, which makes
    // three write commands.
    EXPECT_EQ(Commands(op::Write10).size(), 3u) << "the blocks were sent as in a real burn";

    // The second click unticks the box. The real burn that follows must not carry over the test
    // write's closing line, and the extra RunEvents gives such a line the chance to show up.
    ASSERT_TRUE(V().Click(C::TestWriteCheckBox));
    Burn(MakeImage(3 * 65536));
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    V().RunEvents();
    EXPECT_EQ(MemoLines(), Lines({"Writing ISO image to disc ... ", "Write done."}));
}

// The form whose Abort the next drive command clicks: the first command after Burn was
// clicked, so the abort comes before anything of the burn reached the drive.
std::atomic<TImageForm *> AbortOnNextCommand{nullptr};

// Trace sink that plays the user. The exchange takes the form and clears the pointer in one step,
// so Abort is clicked once however many commands follow, and a command sent from within the click
// finds nothing left to do.
void ClickAbortOnce(const char *) {
    if (TImageForm *form = AbortOnNextCommand.exchange(nullptr))
        form->AbortButtonClick();
}

TEST_F(FormTest, AnAbortAsTheBurnStartsIsNotLost) {
    Attach("cd-r");
    Open();
    // The pointer and the sink are set after Open, since the commands of the start-up scan would
    // otherwise use up the one abort before Burn is clicked.
    AbortOnNextCommand = Form.get();
    SetCommandTraceSink(ClickAbortOnce);
    Burn(MakeImage(1024 * 1024));
    const bool ended = WaitForMemoLine("Write done with error (Aborted by user).");
    // The sink is removed before the result is asserted: a failing ASSERT leaves the test at once
    // and would leave the sink in place for the tests after it.
    SetCommandTraceSink(nullptr);
    ASSERT_TRUE(ended) << LastLine();
    // A cleared pointer proves that the sink did run. Without this check the test could not tell
    // an abort at the first command from one that never happened.
    EXPECT_EQ(AbortOnNextCommand.load(), nullptr) << "the burn sent no command";
    EXPECT_TRUE(Commands(op::Write10).empty());
    EXPECT_TRUE(Commands(op::CloseTrackSession).empty());
    EXPECT_TRUE(Enabled(C::BurnButton));
}

// The refusal comes within the click itself, so the memo is checked without waiting. Its two lines
// replace the usual "Writing ISO image to disc ... ", and no write command reaches the drive.
TEST_F(FormTest, ARefusedBurnSaysWhyAndLeavesTheControlsAlone) {
    Attach("dvd+rw");
    Open();
    V().Click(C::TestWriteCheckBox);
    Burn(MakeImage(64 * 1024));
    ASSERT_EQ(MemoLines().size(), 2u);
    EXPECT_EQ(MemoLines()[0], "Write ISO image failed.");
    EXPECT_TRUE(MemoLines()[1].starts_with("Error: A DVD+RW disc has no test write"))
        << MemoLines()[1];
    EXPECT_FALSE(TimerRunning(TFormTimer::WriteTimer));
    EXPECT_FALSE(Enabled(C::AbortButton));
    EXPECT_TRUE(Enabled(C::DriverComboBox));
    EXPECT_TRUE(Commands(op::Write10).empty());
}

TEST_F(FormTest, BurnWithoutAnExistingImageDoesNothing) {
    Attach("dvd+rw");
    Open();
    // One field is blank after trimming, the other names a missing file. Both are trimmed in the
    // edit, and the old memo line stays because the memo is emptied only once a burn is really
    // tried.
    for (const char *field : {"   ", "  /no/such/image.iso "}) {
        V().Memo = {"from before"};
        V().SetText(C::ImageEdit, field);
        V().Click(C::BurnButton);
        EXPECT_EQ(Text(C::ImageEdit), TrimText(field));
        EXPECT_EQ(MemoLines(), Lines({"from before"}));
        EXPECT_FALSE(TimerRunning(TFormTimer::WriteTimer));
    }
    // Open clears the trace after the start-up scan, so an empty trace means that neither click
    // sent the drive a single command.
    EXPECT_TRUE(Rec().Trace().empty());
}

struct TEraseCase {
    const char *Name;
    TControl Button;
    const char *StartLine;
    uint8_t BlankType; // BLANK byte 1, low three bits: 0 the whole disc, 1 minimal
};
inline void PrintTo(const TEraseCase &c, std::ostream *os) { *os << c.Name; }

// Runs the same erase once for each button; the case supplies the button, the memo's first line
// and the blanking type expected in the command.
class EraseButton : public FormTest, public ::testing::WithParamInterface<TEraseCase> {};

TEST_P(EraseButton, ErasesTheWayItsCaptionSays) {
    const TEraseCase &c = GetParam();
    Attach("cd-rw");
    Open();
    ASSERT_TRUE(V().Click(c.Button));
    EXPECT_TRUE(TimerRunning(TFormTimer::EraseTimer));
    EXPECT_EQ(V().BarMax(), 100);
    EXPECT_FALSE(Enabled(C::AbortButton)) << "an erase cannot be aborted";
    for (TControl control : JobLockedControls())
        EXPECT_FALSE(Enabled(control)) << NameOf(control);
    ASSERT_TRUE(WaitForMemoLine("Erase done."));
    EXPECT_EQ(MemoLines(), Lines({c.StartLine, "Erase done."}));
    EXPECT_FALSE(TimerRunning(TFormTimer::EraseTimer));
    EXPECT_TRUE(Enabled(C::QuickEraseButton));
    auto blanks = Commands(op::Blank);
    ASSERT_EQ(blanks.size(), 1u);
    // The mask keeps the blanking type alone, so other flags set in the same byte do not disturb
    // the comparison.
    EXPECT_EQ(blanks[0].Cdb[1] & 0x07, c.BlankType);
}

const TEraseCase EraseCases[] = {
    {"Quick", C::QuickEraseButton, "Erasing disc ...", 1},
    {"Full", C::FullEraseButton, "Start erasing disc ...", 0},
};
INSTANTIATE_TEST_SUITE_P(Form, EraseButton, ::testing::ValuesIn(EraseCases), TCaseName());

TEST_F(FormTest, EraseRefusesAnEmptyDriveAndADiscThatCannotBeErased) {
    vdrive::TOptions trayStaysOpen = FastRecorderOptions();
    // Ten minutes for the tray keeps the first drive not ready for the whole test.
    trayStaysOpen.TrayOpenMs = 600000;
    Attach("cd-rw", trayStaysOpen);
    Attach("cd-r");
    Open();
    V().Choose(C::DriverComboBox, 0);
    V().Click(C::EjectButton);
    V().Click(C::FullEraseButton);
    EXPECT_EQ(MemoLines(), Lines({"Drive not ready."}));

    V().Choose(C::DriverComboBox, 1);
    V().Click(C::QuickEraseButton);
    // The line about the first drive is gone: each refused erase replaces the memo's content
    // instead of adding to it.
    EXPECT_EQ(MemoLines(), Lines({"Disc is not erasable."}));
    EXPECT_FALSE(TimerRunning(TFormTimer::EraseTimer));
    EXPECT_TRUE(Commands(op::Blank, 0).empty());
    EXPECT_TRUE(Commands(op::Blank, 1).empty());
}

TEST_F(FormTest, VerifyComparesTheDiscWithTheImageFieldsFile) {
    Attach("dvd+rw");
    Open();
    auto image = MakeImage(300 * 1024);
    Burn(image);
    ASSERT_TRUE(WaitForMemoLine("Write done."));

    V().Click(C::VerifyButton);
    EXPECT_TRUE(Enabled(C::AbortButton));
    EXPECT_TRUE(Enabled(C::BurnButton)) << "a verify disables nothing";
    ASSERT_TRUE(WaitForMemoLine("Verifying done, all files okay."));
    EXPECT_FALSE(Enabled(C::AbortButton));
    EXPECT_FALSE(Commands(op::Read10).empty());

    {
        std::fstream f(image, std::ios::in | std::ios::out | std::ios::binary);
        // Changes one byte, the sixth of sector 100, in the image and not on the disc. The
        // generated image must hold something other than zero there, or the two would still agree.
        f.seekp(100 * 2048 + 5);
        f.put('\0');
    }
    V().Click(C::VerifyButton);
    ASSERT_TRUE(WaitForLastLineStarting("Verifying done with error ("));
    EXPECT_TRUE(LastLine().ends_with(")."));
    // The error has to name the place of the difference, so the sector number 100 is looked for in
    // the text.
    EXPECT_NE(LastLine().find("100"), std::string::npos) << LastLine();
    EXPECT_FALSE(Enabled(C::AbortButton));
}

TEST_F(FormTest, VerifyWithoutAnImageReadsBackTheFilesOfTheLastSession) {
    std::string error;
    WriteSourceTree(Dir / "src", {{"Docs/Notes.txt", 70000}, {"Readme.txt", 10}});
    ASSERT_TRUE(MakeIso(TIsoTool::Genisoimage, "-J", Dir / "src", Dir / "files.iso", &error))
        << error;
    Attach("dvd+rw");
    Open();
    V().Click(C::VerifyButton); // a blank disc and no image: nothing could be proven
    // Checked without a wait, because with nothing to compare the verify ends inside the click.
    EXPECT_EQ(LastLine(), "Verifying done with error (Nothing to verify: the disc holds no ISO "
                          "9660 session).");
    EXPECT_FALSE(Enabled(C::AbortButton));

    Burn(Dir / "files.iso");
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    // Burn left the image's path in the field, and with it the verify would compare against that
    // file. Emptying the field makes it read back the disc's own files.
    V().SetText(C::ImageEdit, "");
    Rec().ClearTrace();
    V().Click(C::VerifyButton);
    ASSERT_TRUE(WaitForMemoLine("Verifying done, all files okay."));
    EXPECT_GT(Component().Context().Tree.FileCount, 0);
    EXPECT_FALSE(Commands(op::Read10).empty());
}

// Disc A has a large file before Same.txt; disc B, burned over it, holds Same.txt alone, at a
// sector of its own. What the verify of A imported must not be read on B.
TEST_F(FormTest, VerifyWithoutAnImageReadsTheDiscNowInTheDrive) {
    std::string error;
    // Big.bin takes 300 sectors and pushes Same.txt behind them, so a read by disc A's layout lies
    // beyond the end of the much smaller disc B. The sizes 10 and 20 tell the two Same.txt apart.
    WriteSourceTree(Dir / "a", {{"Big.bin", 600 * 1024}, {"Same.txt", 10}});
    WriteSourceTree(Dir / "b", {{"Same.txt", 20}});
    for (const char *name : {"a", "b"})
        ASSERT_TRUE(MakeIso(TIsoTool::Genisoimage, "-J", Dir / name,
                            Dir / (std::string(name) + ".iso"), &error))
            << error;
    Attach("dvd+rw");
    Open();
    Burn(Dir / "a.iso");
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    V().SetText(C::ImageEdit, "");
    V().Click(C::VerifyButton);
    ASSERT_TRUE(WaitForMemoLine("Verifying done, all files okay."));

    Burn(Dir / "b.iso");
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    V().SetText(C::ImageEdit, "");
    // Clears away the reads made while disc A was verified, which would otherwise fail the sector
    // check below.
    Rec().ClearTrace();
    V().Click(C::VerifyButton);
    ASSERT_TRUE(WaitForLastLineStarting("Verifying done"));
    EXPECT_EQ(LastLine(), "Verifying done, all files okay.");
    const TImportedTree &tree = Component().Context().Tree;
    // Asserted, not just expected, because the next line indexes the table.
    ASSERT_EQ(tree.FileCount, 1) << "disc B's file alone";
    EXPECT_EQ(tree.FileTable[0]->Size, 20u);
    const uint32_t sectorsOfB = SectorsOfFile(Dir / "b.iso");
    // Bytes 2 to 5 of a READ(10) command hold the start sector, high byte first. Each start must
    // lie inside image B.
    for (const auto &read : Commands(op::Read10))
        EXPECT_LT(GetBE32(&read.Cdb[2]), sectorsOfB) << "a read of disc A's layout";

    // A session the disc does not have is no verify that passes.
    V().Click(C::ImportSessionCheckBox);
    V().TypeAndLeave(C::ImportSessionEdit, "4");
    V().Click(C::VerifyButton);
    EXPECT_EQ(LastLine(), "Verifying done with error (Nothing to verify: the disc has no "
                          "session 4).");
}
} // namespace
