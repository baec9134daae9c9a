// The Win32 view's messages reaching the form's logic in-process: a check box's click, an
// edit's exit to another control (and none when the focus leaves the window), the close.
#include "app/form/ImageUnit.h"
#include "view_fixture.h"

namespace {
class Win32ViewEventsTest : public Win32ViewFixture {
  protected:
    void SetUp() override {
        Win32ViewFixture::SetUp();
        if (HasFatalFailure())
            return;
        View.Attach(&Form);
        View.Show(SW_SHOW);
        SetForegroundWindow(View.Window());
    }
    void TearDown() override {
        View.Attach(nullptr);
        MSG quit; // the user's close ends the message loop; no loop here to end
        while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
    }
    TImageForm Form{View};
};

TEST_F(Win32ViewEventsTest, CheckBoxClickRunsItsHandler) {
    ASSERT_FALSE(View.Enabled(TControl::CacheSizeEdit));
    SendMessageW(Of(TControl::CacheSizeCheckBox), BM_CLICK, 0, 0);
    EXPECT_TRUE(View.Checked(TControl::CacheSizeCheckBox));
    EXPECT_TRUE(View.Enabled(TControl::CacheSizeEdit));
    SendMessageW(Of(TControl::CacheSizeCheckBox), BM_CLICK, 0, 0);
    EXPECT_FALSE(View.Enabled(TControl::CacheSizeEdit));
}

// The cache edit's exit handler reads its number back: "0007" becomes "7" when it ran.
TEST_F(Win32ViewEventsTest, EditExitsOnlyToAnotherControlOfTheWindow) {
    SendMessageW(Of(TControl::CacheSizeCheckBox), BM_CLICK, 0, 0);
    ASSERT_TRUE(View.Enabled(TControl::CacheSizeEdit));

    SetFocus(Of(TControl::CacheSizeEdit));
    View.SetText(TControl::CacheSizeEdit, "0009");
    SetFocus(nullptr); // as when another program's window takes the focus
    View.ProcessEvents();
    EXPECT_EQ(View.Text(TControl::CacheSizeEdit), "0009");

    SetFocus(Of(TControl::CacheSizeEdit));
    View.SetText(TControl::CacheSizeEdit, "0007");
    SetFocus(Of(TControl::BootImageCheckBox));
    View.ProcessEvents();
    EXPECT_EQ(View.Text(TControl::CacheSizeEdit), "7");
}

TEST_F(Win32ViewEventsTest, CloseWithoutAJobDestroysTheWindow) {
    SendMessageW(View.Window(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(View.Window()));
}
} // namespace
