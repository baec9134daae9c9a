// Main window unit: finding the README for the documentation label.
#include "documentation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString InstalledReadme() {
    const QString installed = QDir(QCoreApplication::applicationDirPath())
                                  .filePath(QStringLiteral(PLIVANTO_DOC_FROM_BIN "/README.md"));
    for (const QString &candidate : {installed, QStringLiteral(PLIVANTO_SOURCE_DIR "/README.md")})
        if (QFileInfo(candidate).isFile())
            return QDir::cleanPath(candidate);
    return {};
}
