// The program plivanto: the main window over the burner component.
#include "file_size_signal.h"
#include "image_form_view.h"
#include "version_option.h"

#include <QApplication>

int main(int argc, char **argv) {
    // Comes before QApplication, whose constructor ends the process when no display can be
    // reached.
    if (AnsweredTerminalOption(argc, argv))
        return 0;
    // Set before the window and its logic exist, so that it already holds for their first write.
    IgnoreFileSizeSignal();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plivanto"));
    QApplication::setApplicationDisplayName(QStringLiteral("Plivanto"));
    QApplication::setDesktopFileName(QStringLiteral("plivanto"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/plivanto/icon.png")));
    // Declared after application, so it is destroyed before it.
    TImageFormView ImageForm;
    ImageForm.setWindowTitle(QStringLiteral("Plivanto"));
    ImageForm.show();
    return QApplication::exec();
}
