// The program plivanto: the main window over the burner component.
#include "ImageUnit.h"
#include "file_size_signal.h"

#include <QApplication>

int main(int argc, char **argv) {
    IgnoreFileSizeSignal();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plivanto"));
    QApplication::setApplicationDisplayName(QStringLiteral("Plivanto"));
    QApplication::setDesktopFileName(QStringLiteral("plivanto"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/plivanto/icon.png")));
    TImageForm ImageForm;
    ImageForm.setWindowTitle(QStringLiteral("Plivanto"));
    ImageForm.show();
    return QApplication::exec();
}
