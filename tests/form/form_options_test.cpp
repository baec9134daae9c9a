// The option check boxes and their edits: enabling, colours, the values applied when an edit
// is left, and the defaults restored when its box is cleared.
#include "form_fixture.h"
#include "iso_maker.h"

namespace {
class OptionsTest : public FormTest {
  protected:
    // White marks an edit that takes input and grey one whose option is off. Colour is checked
    // apart from Enabled because the two can differ, as after a burn.
    bool ShowsAsInput(TControl edit) { return V().State(edit).Colour == TEditColour::clWindow; }
};

TEST_F(OptionsTest, CacheSizeTakesANumberAndFallsBackToTwo) {
    Attach("dvd+rw");
    Open();
    ASSERT_TRUE(V().Click(C::CacheSizeCheckBox));
    EXPECT_TRUE(Enabled(C::CacheSizeEdit));
    EXPECT_TRUE(ShowsAsInput(C::CacheSizeEdit));
    // Ticking the box does not send the edit's text to the component, which still reports 32; the
    // values below are taken when the edit is left.
    EXPECT_EQ(Component().GetCacheSize(), 32u);

    struct TCase {
        const char *Typed;
        const char *Shown;
        uint32_t Taken;
    };
    // The text is trimmed and must then be a whole number in full: "4x" is not read as 4 but falls
    // back to 2, as do "abc" and "-5". "+6" is accepted and shown again as "6", so the edit always
    // shows the value in use.
    const TCase cases[] = {{"8", "8", 8},  {"abc", "2", 2}, {" 12 ", "12", 12},
                           {"-5", "2", 2}, {"4x", "2", 2},  {"+6", "6", 6}};
    for (const TCase &c : cases) {
        ASSERT_TRUE(V().TypeAndLeave(C::CacheSizeEdit, c.Typed));
        EXPECT_EQ(Text(C::CacheSizeEdit), c.Shown) << c.Typed;
        EXPECT_EQ(Component().GetCacheSize(), c.Taken) << c.Typed;
    }
    V().TypeAndLeave(C::CacheSizeEdit, "9999"); // more than the component holds: shows what it took
    EXPECT_EQ(Text(C::CacheSizeEdit), std::to_string(Component().GetCacheSize()));
    EXPECT_LT(Component().GetCacheSize(), 9999u);

    // A value other than 2 is set first, so that the 2 found after the box is cleared can only
    // come from the clearing.
    V().TypeAndLeave(C::CacheSizeEdit, "16");
    ASSERT_TRUE(V().Click(C::CacheSizeCheckBox));
    EXPECT_FALSE(Enabled(C::CacheSizeEdit));
    EXPECT_FALSE(ShowsAsInput(C::CacheSizeEdit));
    EXPECT_EQ(Text(C::CacheSizeEdit), "2");
    EXPECT_EQ(Component().GetCacheSize(), 2u);
}

// Clearing the box empties the component's volume ID as well, so a name typed earlier cannot end
// up on a later disc.
TEST_F(OptionsTest, VolumeIdIsTrimmedAndClearedWithItsBox) {
    Attach("dvd+rw");
    Open();
    V().Click(C::VolumeIDCheckBox);
    V().TypeAndLeave(C::VolumeIDEdit, "  HOLIDAY 2026  ");
    EXPECT_EQ(Text(C::VolumeIDEdit), "HOLIDAY 2026");
    EXPECT_EQ(Component().GetVolumeID(), "HOLIDAY 2026");
    V().Click(C::VolumeIDCheckBox);
    EXPECT_EQ(Component().GetVolumeID(), "");
    EXPECT_FALSE(ShowsAsInput(C::VolumeIDEdit));
}

TEST_F(OptionsTest, BootImageKeepsOnlyAFileThatExists) {
    WriteSourceTree(Dir / "boot", {{"boot.img", 2048}});
    Attach("dvd+rw");
    Open();
    V().Click(C::BootImageCheckBox);
    EXPECT_TRUE(Enabled(C::BootImageSpeedButton));
    EXPECT_TRUE(ShowsAsInput(C::BootImageEdit));
    EXPECT_FALSE(V().Type(C::BootImageEdit, "typed")) << "the edit is read-only";
    // SetText gets past the read-only state that stops typing, which lets the test put in a path
    // that does not exist. Leaving the edit then empties it.
    V().SetText(C::BootImageEdit, "  /no/such/boot.img ");
    V().Leave(C::BootImageEdit);
    EXPECT_EQ(Text(C::BootImageEdit), "");

    const std::string boot = (Dir / "boot/boot.img").string();
    // The fake dialog's answer has to be in place before the click, since the click asks for the
    // file and uses the answer straight away.
    V().FileAnswers = {boot};
    ASSERT_TRUE(V().Click(C::BootImageSpeedButton));
    ASSERT_EQ(V().FilesAsked.size(), 1u);
    EXPECT_EQ(V().FilesAsked[0].first, TFileDialog::OpenDialog1);
    EXPECT_EQ(Text(C::BootImageEdit), boot);
    EXPECT_EQ(Component().GetBootImage(), boot);

    V().Click(C::BootImageCheckBox);
    EXPECT_FALSE(Enabled(C::BootImageSpeedButton));
    EXPECT_FALSE(Enabled(C::BootImageEdit));
}

TEST_F(OptionsTest, ImportSessionImportsTheSessionShownAndTheLastOneWhenCleared) {
    std::string error;
    WriteSourceTree(Dir / "src", {{"Docs/Notes.txt", 1234}, {"Readme.txt", 10}});
    ASSERT_TRUE(MakeIso(TIsoTool::Genisoimage, "-J", Dir / "src", Dir / "files.iso", &error))
        << error;
    Attach("dvd+rw");
    Open();
    Burn(Dir / "files.iso");
    ASSERT_TRUE(WaitForMemoLine("Write done."));

    // The trace is cleared after the burn so that the reads found below belong to the import that
    // ticking the box starts.
    Rec().ClearTrace();
    V().Click(C::ImportSessionCheckBox);
    EXPECT_TRUE(Enabled(C::ImportSessionEdit));
    EXPECT_TRUE(ShowsAsInput(C::ImportSessionEdit));
    EXPECT_EQ(Component().GetImportOutcome(), TImportOutcome::Imported);
    EXPECT_FALSE(Commands(op::Read10).empty()) << "the directory was read from the disc";

    // Text that is no number and numbers past 255 both become 0, which stands for the last
    // session.
    V().TypeAndLeave(C::ImportSessionEdit, "x1");
    EXPECT_EQ(Text(C::ImportSessionEdit), "0");
    V().TypeAndLeave(C::ImportSessionEdit, "256"); // no session number: the last
    EXPECT_EQ(Text(C::ImportSessionEdit), "0");
    V().TypeAndLeave(C::ImportSessionEdit, "7");
    // 7 is a possible session number, so it stays in the edit although the disc has no such
    // session; only the import's outcome tells that nothing was found.
    EXPECT_EQ(Text(C::ImportSessionEdit), "7");
    EXPECT_EQ(Component().GetImportOutcome(), TImportOutcome::NoSession);

    V().Click(C::ImportSessionCheckBox);
    EXPECT_EQ(Text(C::ImportSessionEdit), "0");
    EXPECT_FALSE(Enabled(C::ImportSessionEdit));
    // Clearing the box imports again, this time the last session, so the outcome turns from
    // NoSession back to Imported.
    EXPECT_EQ(Component().GetImportOutcome(), TImportOutcome::Imported);
}

// Each box is clicked once and so flips its property: the first three go from off to on, while
// Joliet and underrun protection start on and go off.
TEST_F(OptionsTest, CheckBoxesWithoutAnEditSetTheirProperty) {
    Attach("dvd+rw");
    Open();
    TZavBurnerPro &c = Component();
    for (TControl box : {C::TestWriteCheckBox, C::FinalizeDiscCheckBox, C::UDFBridgeCheckBox,
                         C::JolietFSCheckBox, C::UnderrunProtectionCheckBox})
        ASSERT_TRUE(V().Click(box)) << NameOf(box);
    EXPECT_TRUE(c.GetTestWrite());
    EXPECT_TRUE(c.GetFinalizeDisc());
    EXPECT_TRUE(c.GetUDFBridge());
    EXPECT_FALSE(c.GetJolietFileSystem());
    EXPECT_FALSE(c.GetBurnProof());
}

// The edits are applied when they are left, not while they are typed in; a left edit whose
// box is off (disabled) is not applied.
TEST_F(OptionsTest, AnEditIsAppliedWhenItIsLeftOnly) {
    Attach("dvd+rw");
    Open();
    V().Click(C::VolumeIDCheckBox);
    V().Type(C::VolumeIDEdit, "TYPED");
    EXPECT_EQ(Component().GetVolumeID(), "");
    // Exited is called directly so that the same step can be repeated below on a disabled edit,
    // which a user could not enter or leave.
    Form->Exited(C::VolumeIDEdit);
    EXPECT_EQ(Component().GetVolumeID(), "TYPED");
    V().Click(C::VolumeIDCheckBox);
    V().SetText(C::VolumeIDEdit, "AFTER");
    Form->Exited(C::VolumeIDEdit);
    // Clearing the box had emptied the ID, and "AFTER" must not replace it while the box is off.
    EXPECT_EQ(Component().GetVolumeID(), "");
}

// While a job runs the option boxes are disabled with their group: the user cannot reach
// them, and the edits come back grey or white as their boxes say.
TEST_F(OptionsTest, ABurnGivesTheEditsBackInTheirBoxesColours) {
    Attach("cd-r", SlowCdRecorder());
    Open();
    ChooseSlowestCdSpeed();
    V().Click(C::VolumeIDCheckBox);
    Burn(MakeImage(256 * 1024));
    // The click is refused because the group is locked, so the cache box stays unticked and its
    // edit is still grey at the end.
    EXPECT_FALSE(V().Click(C::CacheSizeCheckBox));
    // The volume ID edit turns grey during the job even though its box is ticked. White has to
    // return from the state of the box, not from a general reset, which is why the unticked cache
    // edit is checked beside it.
    EXPECT_EQ(V().State(C::VolumeIDEdit).Colour, TEditColour::clBtnFace);
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    EXPECT_EQ(V().State(C::VolumeIDEdit).Colour, TEditColour::clWindow);
    EXPECT_EQ(V().State(C::CacheSizeEdit).Colour, TEditColour::clBtnFace);
}
} // namespace
