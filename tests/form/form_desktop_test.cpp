// What the window does with the desktop around it: the file it was started with, the folder
// its image dialog opens in, and the notice at a job's end while the user works elsewhere.
#include "form_fixture.h"

#include <filesystem>

namespace {
using Notice = std::pair<std::string, std::string>;

TEST_F(FormTest, StartedWithAFileOrFolderTheFieldShowsItWhole) {
    Attach("dvd+rw");
    Open();
    const auto image = MakeImage(64 * 1024);
    Form->StartWith(image.string());
    EXPECT_EQ(Text(C::ImageEdit), image.string());

    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(Dir);
    Form->StartWith("image.iso");
    std::filesystem::current_path(before);
    EXPECT_EQ(Text(C::ImageEdit), (Dir / "image.iso").string()) << "relative to where it started";

    V().Click(C::BurnButton);
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    EXPECT_TRUE(DiscHoldsImage(DiscBytes(), 64 * 1024));
}

TEST_F(FormTest, TheImageDialogOpensAtThePathInTheField) {
    Attach("dvd+rw");
    Open();
    V().SetText(C::ImageEdit, "  /discs/old/image.iso ");
    V().FileAnswers = {""};
    ASSERT_TRUE(V().Click(C::ImageSpeedButton));
    ASSERT_EQ(V().FilesAsked.size(), 1u);
    EXPECT_EQ(V().FilesAsked[0],
              std::make_pair(TFileDialog::OpenDialog, std::string("/discs/old/image.iso")));
}

// A job's end is told on the desktop only when the window is not the one the user works in,
// with the memo's outcome line.
TEST_F(FormTest, AJobsEndIsToldOnTheDesktopOnlyWhileTheUserWorksElsewhere) {
    Attach("cd-rw");
    Open();
    const auto image = MakeImage(128 * 1024);

    Burn(image);
    ASSERT_TRUE(WaitForMemoLine("Write done."));
    EXPECT_TRUE(V().Notices.empty()) << "the window was active";

    V().Active = false;
    V().Click(C::VerifyButton);
    ASSERT_TRUE(WaitForMemoLine("Verifying done, all files okay."));
    V().Click(C::QuickEraseButton);
    ASSERT_TRUE(WaitForMemoLine("Erase done."));
    EXPECT_EQ(V().Notices, (std::vector<Notice>{{"Plivanto", "Verifying done, all files okay."},
                                                {"Plivanto", "Erase done."}}));

    V().Notices.clear();
    Burn(image);
    V().Click(C::AbortButton);
    ASSERT_TRUE(WaitForLastLineStarting("Write done"));
    ASSERT_EQ(V().Notices.size(), 1u);
    EXPECT_EQ(V().Notices[0].second, LastLine());
}
} // namespace
