// A Win32 view made in the test's process, over the common controls; under Wine it needs an
// X display.
#pragma once
#include "app/win32/win32_form_view.h"

#include <commctrl.h>
#include <gtest/gtest.h>

class Win32ViewFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                            ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
        InitCommonControlsEx(&controls);
    }
    void SetUp() override {
        ASSERT_NE(View.Window(), nullptr) << "no window: under Wine the suite needs an X display";
    }
    HWND Of(TControl control) const { return View.ControlWindow(control); }

    TWin32FormView View{GetModuleHandleW(nullptr)};
};
