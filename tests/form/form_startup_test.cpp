// Start-up: the settings shown, the drive list with and without drives, the layout table the
// views build from, the file dialogs and the documentation link.
#include "app/form/display_text.h"
#include "form_fixture.h"

#include <chrono>
#include <cstring>
#include <thread>

namespace {
// Opens the form on a fake view and compares what the view shows with what the component reports.
// Virtual drives are attached before Open(), which fills the drive list and makes the last one
// current. Messages posted by a job wait until the test has the view run them. The FormLayoutTable
// tests need neither form nor drive: they read the constant table, which gives the controls'
// states before the component's settings replace some of them.
TEST_F(FormTest, StartsWithTheComponentsSettingsAndTheLastDriveCurrent) {
    Attach("dvd+rw");
    Open();
    TFakeFormView &v = V();
    // Opening the form does not fill in the speeds: Max stands alone until the list is dropped
    // down and the drive is probed.
    EXPECT_EQ(v.State(C::SpeedComboBox).Items, Lines({"Max"}));
    EXPECT_EQ(v.ItemIndex(C::SpeedComboBox), 0);
    ASSERT_EQ(v.ItemCount(C::DriverComboBox), 1);
    EXPECT_EQ(v.ItemIndex(C::DriverComboBox), 0);
    EXPECT_FALSE(Checked(C::TestWriteCheckBox));
    EXPECT_FALSE(Checked(C::FinalizeDiscCheckBox));
    // The layout table has this box checked and the cache field at 2. The opened form shows the
    // box cleared and 32, because the component's values win over the table's.
    EXPECT_FALSE(Checked(C::UDFBridgeCheckBox));
    EXPECT_TRUE(Checked(C::JolietFSCheckBox));
    EXPECT_TRUE(Checked(C::UnderrunProtectionCheckBox));
    EXPECT_EQ(Text(C::CacheSizeEdit), "32");
    EXPECT_EQ(Text(C::ImportSessionEdit), "0");
    EXPECT_FALSE(Component().GetUDFBridge());
    EXPECT_EQ(Component().GetCacheSize(), 32u);

    // All five share the button-face colour, but the memo is left out of the enabled check, so
    // this test does not settle whether it is disabled.
    for (TControl edit : {C::ImportSessionEdit, C::VolumeIDEdit, C::CacheSizeEdit, C::BootImageEdit,
                          C::MessageMemo}) {
        EXPECT_EQ(v.State(edit).Colour, TEditColour::clBtnFace) << NameOf(edit);
        if (edit != C::MessageMemo) {
            EXPECT_FALSE(Enabled(edit)) << NameOf(edit);
        }
    }
    EXPECT_TRUE(Enabled(C::BurnButton));
    EXPECT_FALSE(Enabled(C::AbortButton));
    EXPECT_FALSE(Enabled(C::BootImageSpeedButton));
    EXPECT_FALSE(TimerRunning(TFormTimer::WriteTimer));
    EXPECT_FALSE(TimerRunning(TFormTimer::EraseTimer));
    EXPECT_EQ(Component().GetDiscType(), dtDVDPlusRW);
    EXPECT_NE(Component().MessageWindow(), nullptr);
}

TEST_F(FormTest, WithTwoDrivesTheSecondIsCurrentAndBothNamesAreTidied) {
    Attach("cd-r");
    Attach("bd-re");
    Open();
    ASSERT_EQ(V().ItemCount(C::DriverComboBox), 2);
    EXPECT_EQ(V().ItemIndex(C::DriverComboBox), 1);
    EXPECT_EQ(Component().GetDiscType(), dtBDRE);
    for (int i = 0; i < 2; ++i) {
        const std::string raw = Component().GetDeviceName(uint8_t(i));
        // This equality would also hold if TidyDriveName changed nothing; the starts_with check
        // below shows that an address such as "0:0:0," in front of the name is gone.
        EXPECT_EQ(V().ItemText(C::DriverComboBox, i), TidyDriveName(raw));
        EXPECT_TRUE(V().ItemText(C::DriverComboBox, i).starts_with("virtual: PLIVANTO VIRTUAL"));
    }
    // Choosing the first drive in the list makes it current.
    ASSERT_TRUE(V().Choose(C::DriverComboBox, 0));
    EXPECT_EQ(Component().GetDiscType(), dtCDR);
}

TEST_F(FormTest, WithNoDriveTheListIsEmptyAndBurnStaysEnabled) {
    Open();
    EXPECT_EQ(V().ItemCount(C::DriverComboBox), 0);
    // With no entry to select the index is -1, so code that looks up a drive by it must deal with
    // that value first.
    EXPECT_EQ(V().ItemIndex(C::DriverComboBox), -1);
    EXPECT_TRUE(Enabled(C::BurnButton));
    EXPECT_FALSE(Component().IsDeviceReady());
}

// The component's messages reach the form only through the view: a job's end posted from its
// thread wakes the view, and the end is handled when the view runs the form's messages.
TEST_F(FormTest, AJobsEndWakesTheViewAndIsHandledWhenTheViewRunsTheMessages) {
    Attach("cd-r", SlowCdRecorder()); // still writing when the burn's start has been handled
    Open();
    ChooseSlowestCdSpeed();
    Burn(MakeImage(256 * 1024));
    // The burn must still be running here: if its end had already been handled, the steps below
    // would prove nothing about the wake-up.
    ASSERT_EQ(MemoLines(), Lines({"Writing ISO image to disc ... "}));
    const TBurnContext &ctx = Component().Context();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Both conditions are awaited, since the test assumes no order between the job going inactive
    // and the wake-up. The loop only sleeps on the test's own thread, so the posted end stays
    // queued until RunEvents() below; the deadline keeps a stuck job from hanging the test.
    while ((ctx.JobActive || V().Wakeups.load() == 0) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // no events handled
    ASSERT_GT(V().Wakeups.load(), 0);
    EXPECT_FALSE(MemoHas("Write done."));
    V().RunEvents();
    EXPECT_EQ(LastLine(), "Write done.");
}

// One expected row. Left and Top count from the parent's corner: SpeedComboBox at 15, 22 lies in
// SpeedGroupBox at 312, 14, which lies in DriverGroupBox at 16, 139, so it stands at 343, 175 in
// the window. A control that names itself as Parent sits directly on the window.
struct TPlace {
    const char *Name;
    TControl Parent;
    int Left, Top, Width, Height;
    const char *Caption;
};

// The table is indexed by the control, each control sits in its parent at its place.
TEST(FormLayoutTable, HoldsEveryControlAtItsPlaceWithItsCaption) {
    // The rows must stay in the order of TControl, because row i is compared with FormLayout[i]; a
    // new control needs its row at the same position.
    const TPlace places[] = {
        {"LogoImage", C::LogoImage, 16, 8, 325, 64, ""},
        {"ImageGroupBox", C::ImageGroupBox, 16, 78, 510, 55, "ISO Image File"},
        {"ImageEdit", C::ImageGroupBox, 16, 20, 280, 21, ""},
        {"ImageSpeedButton", C::ImageGroupBox, 302, 19, 23, 22, "..."},
        {"BurnButton", C::ImageGroupBox, 338, 18, 75, 25, "Burn"},
        {"AbortButton", C::ImageGroupBox, 419, 18, 75, 25, "Abort"},
        {"DriverGroupBox", C::DriverGroupBox, 16, 139, 510, 80, "CD-R/RW Driver"},
        {"DriverComboBox", C::DriverGroupBox, 16, 22, 280, 21, ""},
        {"EjectButton", C::DriverGroupBox, 16, 49, 60, 22, "Eject"},
        {"VerifyButton", C::DriverGroupBox, 82, 49, 60, 22, "Verify"},
        {"QuickEraseButton", C::DriverGroupBox, 148, 49, 71, 22, "Quick Erase"},
        {"FullEraseButton", C::DriverGroupBox, 225, 49, 71, 22, "Full Erase"},
        {"SpeedGroupBox", C::DriverGroupBox, 312, 14, 182, 54, "CD-R/RW Write Speed"},
        {"SpeedComboBox", C::SpeedGroupBox, 15, 22, 152, 21, ""},
        {"OptionsGroupBox", C::OptionsGroupBox, 16, 225, 510, 102, "Options"},
        {"TestWriteCheckBox", C::OptionsGroupBox, 16, 19, 69, 17, "Test Write"},
        {"FinalizeDiscCheckBox", C::OptionsGroupBox, 111, 19, 77, 17, "Finalize Disc"},
        {"UDFBridgeCheckBox", C::OptionsGroupBox, 194, 19, 71, 17, "UDF Bridge"},
        {"JolietFSCheckBox", C::OptionsGroupBox, 277, 19, 102, 17, "Joliet File System"},
        {"UnderrunProtectionCheckBox", C::OptionsGroupBox, 387, 19, 115, 17, "Underrun Protection"},
        {"ImportSessionCheckBox", C::OptionsGroupBox, 16, 46, 89, 17, "Import Session:"},
        {"ImportSessionEdit", C::OptionsGroupBox, 111, 44, 35, 21, "0"},
        {"VolumeIDEdit", C::OptionsGroupBox, 277, 44, 217, 21, ""},
        {"VolumeIDCheckBox", C::OptionsGroupBox, 194, 46, 72, 17, "Volume ID:"},
        {"CacheSizeCheckBox", C::OptionsGroupBox, 16, 73, 87, 17, "Cache Size:"},
        {"CacheSizeEdit", C::OptionsGroupBox, 111, 71, 35, 21, "2"},
        {"MBLabel", C::OptionsGroupBox, 150, 74, 22, 13, "(MB)"},
        {"BootImageCheckBox", C::OptionsGroupBox, 194, 73, 79, 17, "Boot Image:"},
        {"BootImageEdit", C::OptionsGroupBox, 277, 71, 188, 21, ""},
        {"BootImageSpeedButton", C::OptionsGroupBox, 471, 70, 23, 22, "..."},
        {"ProgressGroupBox", C::ProgressGroupBox, 16, 333, 510, 100, "Burn Progress"},
        {"ProgressLabel", C::ProgressGroupBox, 17, 19, 46, 13, "Progress:"},
        {"ProgressBar", C::ProgressGroupBox, 69, 18, 196, 17, ""},
        {"StatusLabel", C::ProgressGroupBox, 28, 44, 35, 13, "Status:"},
        {"StatusEdit1", C::ProgressGroupBox, 69, 41, 196, 21, ""},
        {"StatusEdit2", C::ProgressGroupBox, 69, 68, 196, 21, ""},
        {"MessageMemo", C::ProgressGroupBox, 277, 18, 217, 71, ""},
        {"WebLabel", C::WebLabel, 402, 437, 124, 13, "Documentation"},
    };
    // A differing count stops the test here, before the loop could index past the end of
    // FormLayout.
    ASSERT_EQ(std::size(places), size_t(ControlCount));
    for (size_t i = 0; i < std::size(places); ++i) {
        const TPlace &p = places[i];
        const TControlPlace &place = FormLayout[i];
        SCOPED_TRACE(p.Name);
        EXPECT_EQ(size_t(place.Id), i) << "the table is indexed by the control";
        EXPECT_STREQ(place.Name, p.Name);
        EXPECT_EQ(place.Parent, p.Parent);
        EXPECT_EQ(place.Left, p.Left);
        EXPECT_EQ(place.Top, p.Top);
        EXPECT_EQ(place.Width, p.Width);
        EXPECT_EQ(place.Height, p.Height);
        EXPECT_STREQ(place.Caption, p.Caption);
        // A control's group box comes before it, so that a view can build in table order.
        EXPECT_LE(size_t(place.Parent), i);
        // A top-level control is its own parent, which is why the check above allows equality.
        if (place.Parent != place.Id) {
            EXPECT_EQ(PlaceOf(place.Parent).Kind, TControlKind::GroupBox);
        }
    }
    // The group boxes keep the same margin on both sides: 16 + 510 + 16 = 542. WebLabel, the
    // lowest control, ends at 437 + 13 = 450, which leaves 8 below it.
    EXPECT_EQ(ClientWidth, 542);
    EXPECT_EQ(ClientHeight, 458);
}

TEST(FormLayoutTable, GivesTheFirstStatesMaxLengthsAndTabOrder) {
    EXPECT_EQ(PlaceOf(C::ImportSessionEdit).MaxLength, 4);
    EXPECT_EQ(PlaceOf(C::CacheSizeEdit).MaxLength, 4);
    EXPECT_EQ(PlaceOf(C::VolumeIDEdit).MaxLength, 60);
    EXPECT_TRUE(PlaceOf(C::BootImageEdit).ReadOnly);
    EXPECT_TRUE(PlaceOf(C::StatusEdit1).ReadOnly && PlaceOf(C::StatusEdit1).Centred);
    EXPECT_TRUE(PlaceOf(C::StatusEdit2).ReadOnly && PlaceOf(C::StatusEdit2).Centred);
    EXPECT_EQ(PlaceOf(C::ImageSpeedButton).Kind, TControlKind::SpeedButton);
    EXPECT_FALSE(PlaceOf(C::AbortButton).Enabled);
    EXPECT_FALSE(PlaceOf(C::BootImageSpeedButton).Enabled);
    for (TControl checked :
         {C::UDFBridgeCheckBox, C::JolietFSCheckBox, C::UnderrunProtectionCheckBox})
        EXPECT_TRUE(PlaceOf(checked).Checked) << NameOf(checked);

    const auto order = TabOrder();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.front(), C::ImageEdit);
    // MessageMemo comes after StatusEdit2 in the table, so the tab order cannot be the table order
    // with the memo at its end. Being read-only does not take a field out of the order, as
    // StatusEdit2 shows.
    EXPECT_EQ(order.back(), C::StatusEdit2);
    for (TControl control : order) {
        const TControlKind kind = PlaceOf(control).Kind;
        EXPECT_TRUE(kind != TControlKind::SpeedButton && kind != TControlKind::Label &&
                    kind != TControlKind::GroupBox && kind != TControlKind::Image)
            << NameOf(control) << " takes no focus";
    }
    EXPECT_EQ(TimerOf(TFormTimer::WriteTimer).IntervalMs, 50);
    EXPECT_EQ(TimerOf(TFormTimer::EraseTimer).IntervalMs, 200);
    EXPECT_STREQ(TimerOf(TFormTimer::EraseTimer).Name, "EraseTimer");
}

TEST(FormLayoutTable, FileDialogsOfferImagesThenAllFiles) {
    const auto image = DialogOf(TFileDialog::OpenDialog).Filters;
    ASSERT_EQ(image.size(), 2u);
    // Only the patterns are checked, not the labels. With both spellings listed, a case-sensitive
    // match finds either; a name ending in .Iso would then show only under the second filter.
    EXPECT_STREQ(image[0].second, "*.iso;*.ISO");
    EXPECT_STREQ(image[1].second, "*");
    const auto any = DialogOf(TFileDialog::OpenDialog1).Filters;
    ASSERT_EQ(any.size(), 1u);
    EXPECT_STREQ(any[0].second, "*");
}

TEST_F(FormTest, TheImageDialogsChoiceFillsTheFieldAndACancelLeavesIt) {
    Open();
    V().FileAnswers = {"/discs/chosen.iso", ""};
    ASSERT_TRUE(V().Click(C::ImageSpeedButton));
    EXPECT_EQ(Text(C::ImageEdit), "/discs/chosen.iso");
    ASSERT_TRUE(V().Click(C::ImageSpeedButton));
    EXPECT_EQ(Text(C::ImageEdit), "/discs/chosen.iso");
    // Two recorded questions show that the second click did open the dialog, so the field kept its
    // text because of the cancel and not because the click was ignored.
    ASSERT_EQ(V().FilesAsked.size(), 2u);
    EXPECT_EQ(V().FilesAsked[0].first, TFileDialog::OpenDialog);
}

// The fake view records the path it is asked to open. That path must lead to a real file, so the
// test also fails when the readme is missing from the place the form names.
TEST_F(FormTest, TheDocumentationLinkOpensTheReadme) {
    Open();
    ASSERT_TRUE(V().Click(C::WebLabel));
    ASSERT_EQ(V().Documents.size(), 1u);
    const std::filesystem::path readme = V().Documents[0];
    EXPECT_EQ(readme.filename(), "README.md");
    EXPECT_TRUE(std::filesystem::is_regular_file(readme)) << readme;
}
} // namespace
