// The window suites run in one QApplication, on the offscreen platform unless one is chosen,
// with English number formats so that the expected texts hold on any machine.
#include "app/form/display_text.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    SetNumberFormat(TNumberFormat{".", ",", 3});
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
