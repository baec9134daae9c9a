// Main window unit: drive-name tidying and the number formats of the progress display.
#include "display_text.h"

#include <QLocale>

namespace {
// Turns drive names, sector counts and speeds into the texts the window shows. Numbers go through
// one of two copies of the default locale, with group separators switched on or off, so the
// decimal sign follows the user's region either way. ProgressAmountText joins these pieces into
// one line.
bool IsBlankOrControl(QChar c) { return c.unicode() <= 0x20; }

QLocale Grouped() {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale;
}

QLocale Ungrouped() {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}
} // namespace

QString TrimText(const QString &text) {
    // first and last bound a half-open range; text of blanks alone leaves them equal and gives an
    // empty string.
    qsizetype first = 0, last = text.size();
    while (first < last && IsBlankOrControl(text[first]))
        ++first;
    while (last > first && IsBlankOrControl(text[last - 1]))
        --last;
    return text.mid(first, last - first);
}

QString TidyDriveName(const QString &name) {
    QString text = name;
    if (text.size() >= 6 && text[1] == ':' && text[3] == ':' && text[5] == ',')
        text = TrimText(text.mid(6));
    return text.replace(QStringLiteral("  "), QStringLiteral(" "));
}

QString FormatMegabytes(int64_t sectors) {
    // 10000 sectors are 20480000 bytes, shown as 19.53.
    int64_t bytes = sectors * 2048;
    return Grouped().toString(double(bytes) / 1024.0 / 1024.0, 'f', 2);
}

QString FormatTwoDecimals(double value) { return Ungrouped().toString(value, 'f', 2); }

std::string GroupThousandsLocal(uint64_t value) {
    return Grouped().toString(qulonglong(value)).toStdString();
}

QString ProgressAmountText(int64_t done, int64_t total, const std::function<double()> &speed) {
    QString text = FormatMegabytes(done) + "/" + FormatMegabytes(total) + " MB";
    // This test also keeps a total of 0 out of the division while nothing is done.
    if (done != 0)
        text += " (" + FormatTwoDecimals(double(done) / double(total) * 100.0) + "%) @ " +
                FormatTwoDecimals(speed()) + " KB/s";
    return text;
}
