// The form's suites, with English number formats so that the expected texts hold on any
// machine.
#include "app/form/display_text.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    SetNumberFormat(TNumberFormat{".", ",", 3});
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
