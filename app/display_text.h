// Main window unit: the texts it derives from the component (drive names, amounts, speeds).
#pragma once
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

// Leading and trailing blanks and control characters removed.
QString TrimText(const QString &text);
// "1:0:0,D: VENDOR  PRODUCT 1.0 " -> "D: VENDOR PRODUCT 1.0": the address prefix goes only
// when host, target and LUN are single digits; double spaces are halved in one pass.
QString TidyDriveName(const QString &name);
// Sectors as megabytes with thousands separators and two decimals ("1,234.50"), in the
// user's regional form.
QString FormatMegabytes(int64_t sectors);
// Two decimals without thousands separators ("2048.00").
QString FormatTwoDecimals(double value);
// Digits with thousands separators ("1,411").
std::string GroupThousandsLocal(uint64_t value);
// The amount line of the progress display: "1.95/19.53 MB (10.00%) @ 2048.00 KB/s", or
// "0.00/19.53 MB" before the first sector (the speed is then not asked for).
QString ProgressAmountText(int64_t done, int64_t total, const std::function<double()> &speed);
