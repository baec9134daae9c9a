// The Win32 view's controls as the form's logic sees them: texts through UTF-8, the memo's
// lines, the bar's range, and every caption inside its control at 96 and 192 dpi.
#include "view_fixture.h"

namespace {
class Win32ViewTest : public Win32ViewFixture {
  protected:
    // A control's place on the window's client area.
    RECT PlaceOf(TControl control) const {
        RECT rect;
        GetWindowRect(Of(control), &rect);
        MapWindowPoints(nullptr, View.Window(), reinterpret_cast<POINT *>(&rect), 2);
        return rect;
    }
    void ChangeDpi(UINT dpi) {
        RECT suggested{0, 0, 100, 100};
        SendMessageW(View.Window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), LPARAM(&suggested));
    }
};

// The room a caption has inside its control, in pixels at 96 dpi: a check box's text starts
// right of its 13-pixel box; a button keeps a border on each side.
int CaptionRoom(const TControlPlace &place) {
    switch (place.Kind) {
    case TControlKind::CheckBox: return place.Width - 13 - 4;
    case TControlKind::Button:
    case TControlKind::SpeedButton: return place.Width - 2 * 3;
    case TControlKind::GroupBox: return place.Width - 2 * 8;
    default: return place.Width;
    }
}

TEST_F(Win32ViewTest, TextsPassThroughAsUtf8AndShowAsUtf16) {
    const std::string path = "C:\\Bilder\\K\xC3\xA4se \xE2\x82\xAC.iso"; // Käse €
    View.SetText(TControl::ImageEdit, path);
    wchar_t shown[64] = {};
    GetWindowTextW(Of(TControl::ImageEdit), shown, 64);
    EXPECT_STREQ(shown, L"C:\\Bilder\\K\u00e4se \u20ac.iso");
    EXPECT_EQ(View.Text(TControl::ImageEdit), path);

    View.AddItem(TControl::DriverComboBox, "virtual: PLIVANTO \xC3\xA9");
    View.SetItemIndex(TControl::DriverComboBox, 0);
    EXPECT_EQ(View.ItemText(TControl::DriverComboBox, 0), "virtual: PLIVANTO \xC3\xA9");
    EXPECT_EQ(View.Text(TControl::DriverComboBox), "virtual: PLIVANTO \xC3\xA9");
    EXPECT_EQ(View.ItemText(TControl::DriverComboBox, 5), "");
}

TEST_F(Win32ViewTest, MemoKeepsItsLinesApartAndEmptyLinesToo) {
    EXPECT_TRUE(View.MemoLines().empty());
    const std::vector<std::string> lines = {"Writing ISO image to disc ...", "", "Write done."};
    for (const std::string &line : lines)
        View.AddMemoLine(line);
    EXPECT_EQ(View.MemoLines(), lines);
    View.ClearMemo();
    View.AddMemoLine("Verifying ...");
    EXPECT_EQ(View.MemoLines(), std::vector<std::string>{"Verifying ..."});
}

// A disc's sector count runs past the 16-bit range of the bar's oldest messages.
TEST_F(Win32ViewTest, BarTakesRangesPastSixteenBits) {
    View.SetBarMax(2295104);
    View.SetBarPosition(1147552);
    EXPECT_EQ(View.BarMax(), 2295104);
    EXPECT_EQ(View.BarPosition(), 1147552);
    EXPECT_EQ(SendMessageW(Of(TControl::ProgressBar), PBM_GETPOS, 0, 0), 1147552);
}

TEST_F(Win32ViewTest, ControlsStartAsTheLayoutTableSays) {
    for (const TControlPlace &place : FormLayout) {
        if (!Of(place.Id))
            continue;
        SCOPED_TRACE(place.Name);
        EXPECT_EQ(View.Enabled(place.Id), place.Enabled);
        if (place.Kind == TControlKind::CheckBox) {
            EXPECT_EQ(View.Checked(place.Id), place.Checked);
        }
        if (place.Kind == TControlKind::Edit && place.MaxLength > 0) {
            EXPECT_EQ(SendMessageW(Of(place.Id), EM_GETLIMITTEXT, 0, 0), place.MaxLength);
        }
        const LONG style = GetWindowLongW(Of(place.Id), GWL_STYLE);
        if (place.Kind == TControlKind::Edit) {
            EXPECT_EQ((style & ES_READONLY) != 0, place.ReadOnly);
        }
        EXPECT_EQ((style & WS_TABSTOP) != 0, place.Kind != TControlKind::SpeedButton &&
                                                 place.Kind != TControlKind::Label &&
                                                 place.Kind != TControlKind::GroupBox &&
                                                 place.Kind != TControlKind::ProgressBar);
    }
}

// Group boxes add their place to their controls', down to the speed list inside the speed box
// inside the drive box; a DPI change scales every place.
TEST_F(Win32ViewTest, ControlsSitAtTheirGroupsOffsetScaledByDpi) {
    struct Case {
        TControl Control;
        LONG Left, Top;
    };
    const Case cases[] = {{TControl::ImageEdit, 16 + 16, 78 + 20},
                          {TControl::SpeedComboBox, 16 + 312 + 15, 139 + 14 + 22},
                          {TControl::MessageMemo, 16 + 277, 333 + 18},
                          {TControl::WebLabel, 402, 437}};
    for (const UINT dpi : {96u, 144u, 192u}) {
        ChangeDpi(dpi);
        RECT client;
        GetClientRect(View.Window(), &client);
        EXPECT_EQ(client.right, MulDiv(ClientWidth, int(dpi), 96)) << dpi;
        EXPECT_EQ(client.bottom, MulDiv(ClientHeight, int(dpi), 96)) << dpi;
        for (const Case &c : cases) {
            const RECT at = PlaceOf(c.Control);
            EXPECT_EQ(at.left, MulDiv(c.Left, int(dpi), 96)) << ::PlaceOf(c.Control).Name << dpi;
            EXPECT_EQ(at.top, MulDiv(c.Top, int(dpi), 96)) << ::PlaceOf(c.Control).Name << dpi;
        }
    }
}

TEST_F(Win32ViewTest, EveryCaptionFitsItsControlAt100And200Percent) {
    for (const UINT dpi : {96u, 192u}) {
        ChangeDpi(dpi);
        for (const TControlPlace &place : FormLayout) {
            HWND control = Of(place.Id);
            if (!control || !*place.Caption)
                continue;
            HDC dc = GetDC(control);
            HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(control, WM_GETFONT, 0, 0)));
            wchar_t caption[64] = {};
            const int length = GetWindowTextW(control, caption, 64);
            SIZE size{};
            GetTextExtentPoint32W(dc, caption, length, &size);
            SelectObject(dc, old);
            ReleaseDC(control, dc);
            EXPECT_LE(size.cx, MulDiv(CaptionRoom(place), int(dpi), 96))
                << place.Name << " at " << dpi << " dpi";
            EXPECT_LE(size.cy, MulDiv(place.Height, int(dpi), 96))
                << place.Name << " at " << dpi << " dpi";
        }
    }
}
} // namespace
