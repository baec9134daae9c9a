// The program plivanto: the main window over the burner component.
#include "file_size_signal.h"
#include "image_form_view.h"
#include "version_option.h"

#include <QApplication>

namespace {
// The file or folder to start with: the first argument that is no option, or the one after
// "--".
QString StartPath(const QStringList &arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--"))
            return i + 1 < arguments.size() ? arguments[i + 1] : QString();
        if (!arguments[i].startsWith('-'))
            return arguments[i];
    }
    return {};
}
} // namespace

int main(int argc, char **argv) {
    if (AnsweredTerminalOption(argc, argv))
        return 0;
    IgnoreFileSizeSignal();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Plivanto"));
    QApplication::setApplicationDisplayName(QStringLiteral("Plivanto"));
    QApplication::setDesktopFileName(QStringLiteral("plivanto"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/plivanto/icon.png")));
    TImageFormView ImageForm;
    if (const QString path = StartPath(QApplication::arguments()); !path.isEmpty())
        ImageForm.Form().StartWith(path.toStdString());
    ImageForm.setWindowTitle(QStringLiteral("Plivanto"));
    ImageForm.show();
    return QApplication::exec();
}
