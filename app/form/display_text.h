// ImageUnit: the texts the window derives from the component (drive names, amounts, speeds).
#pragma once
#include "number_format.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Leading and trailing blanks and control characters removed.
std::string TrimText(const std::string &text);
// "1:0:0,D: VENDOR  PRODUCT 1.0 " -> "D: VENDOR PRODUCT 1.0": the address prefix goes only
// when host, target and LUN are single digits; double spaces are halved in one pass.
std::string TidyDriveName(const std::string &name);

// The number form the texts below use: the user's, unless one was set for the process (a
// program that shows fixed texts, such as a test, sets it before any window exists).
TNumberFormat NumberFormat();
void SetNumberFormat(std::optional<TNumberFormat> format);

// Sectors as megabytes with thousands separators and two decimals ("1,234.50").
std::string FormatMegabytes(int64_t sectors, const TNumberFormat &format = NumberFormat());
// Two decimals without thousands separators ("2048.00").
std::string FormatTwoDecimals(double value, const TNumberFormat &format = NumberFormat());
// Digits with thousands separators ("1,411").
std::string GroupThousandsLocal(uint64_t value);
std::string GroupThousands(uint64_t value, const TNumberFormat &format);
// The amount line of the progress display: "1.95/19.53 MB (10.00%) @ 2048.00 KB/s", or
// "0.00/19.53 MB" before the first sector (the speed is then not asked for).
std::string ProgressAmountText(int64_t done, int64_t total, const std::function<double()> &speed);
