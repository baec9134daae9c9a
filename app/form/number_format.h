// ImageUnit: the user's regional form of numbers, as the progress display prints them.
#pragma once
#include <string>

struct TNumberFormat {
    std::string DecimalPoint = ".";
    std::string ThousandsSeparator = ",";
    int GroupSize = 3; // digits per group; 0: no grouping
};

// The user's regional form; a locale without grouping (C, POSIX) gets ',' and '.' with groups
// of three, as the window has always shown.
TNumberFormat UserNumberFormat();
