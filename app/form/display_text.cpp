// ImageUnit: drive-name tidying and the number formats of the progress display.
#include "display_text.h"

#include <charconv>
#include <mutex>

namespace {
// The cast matters where char is signed: bytes of a multi-byte UTF-8 letter would be negative
// there, compare as below 0x20 and be trimmed away.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Guards ChosenFormat, which a call on another thread may replace while it is being copied.
std::mutex FormatLock;
std::optional<TNumberFormat> ChosenFormat;

// Takes bare digits: a minus sign would count as a digit, and "-123" would come out as "-,123".
std::string Grouped(const std::string &digits, const TNumberFormat &format) {
    // A size of zero means no grouping, and must leave here before the modulo below divides by it.
    if (format.GroupSize <= 0)
        return digits;
    std::string out;
    const size_t size = size_t(format.GroupSize);
    for (size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come, so groups line up from the right: "1234567" by 3 gets
        // separators with 6 and 3 digits left, giving 1,234,567.
        if (i > 0 && (digits.size() - i) % size == 0)
            out += format.ThousandsSeparator;
        out += digits[i];
    }
    return out;
}

// Two decimals (never in the C library's locale, which a toolkit may have set), the whole part
// grouped or not.
std::string TwoDecimals(double value, const TNumberFormat &format, bool group) {
    char text[64];
    const auto end = std::to_chars(text, text + sizeof text, value < 0 ? -value : value,
                                   std::chars_format::fixed, 2)
                         .ptr;
    const std::string fixed(text, end);
    const size_t point = fixed.find('.');
    std::string whole = fixed.substr(0, point);
    // The sign is chosen after rounding: -0.001 becomes "0.00" without a minus, -1.5 becomes
    // "-1.50".
    std::string out = value < 0 && fixed != "0.00" ? "-" : "";
    out += group ? Grouped(whole, format) : whole;
    return out + format.DecimalPoint + fixed.substr(point + 1);
}
} // namespace

std::string TrimText(const std::string &text) {
    size_t first = 0, last = text.size();
    while (first < last && IsBlankOrControl(text[first]))
        ++first;
    while (last > first && IsBlankOrControl(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

std::string TidyDriveName(const std::string &name) {
    std::string text = name;
    // Only the punctuation is tested, not the digits. "10:0:0,D:" has no colon at index 1 and
    // stays whole. The size test comes first, so index 5 exists.
    if (text.size() >= 6 && text[1] == ':' && text[3] == ':' && text[5] == ',')
        text = TrimText(text.substr(6));
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // The second blank of a pair is skipped without being looked at again, so three blanks
        // leave two.
        if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == ' ')
            ++i;
    }
    return out;
}

TNumberFormat NumberFormat() {
    {
        std::lock_guard<std::mutex> guard(FormatLock);
        if (ChosenFormat)
            return *ChosenFormat;
    }
    // Reached with the lock released, so the user's format is looked up without holding up other
    // callers.
    return UserNumberFormat();
}

void SetNumberFormat(std::optional<TNumberFormat> format) {
    std::lock_guard<std::mutex> guard(FormatLock);
    ChosenFormat = std::move(format);
}

std::string FormatMegabytes(int64_t sectors, const TNumberFormat &format) {
    // A sector counts as 2048 bytes: 1000 sectors are 2,048,000 bytes, shown as 1.95.
    const int64_t bytes = sectors * 2048;
    return TwoDecimals(double(bytes) / 1024.0 / 1024.0, format, true);
}

std::string FormatTwoDecimals(double value, const TNumberFormat &format) {
    return TwoDecimals(value, format, false);
}

std::string GroupThousands(uint64_t value, const TNumberFormat &format) {
    return Grouped(std::to_string(value), format);
}

std::string GroupThousandsLocal(uint64_t value) { return GroupThousands(value, NumberFormat()); }

std::string ProgressAmountText(int64_t done, int64_t total, const std::function<double()> &speed) {
    // Fetched once, so the numbers of one line agree even if SetNumberFormat runs meanwhile.
    const TNumberFormat format = NumberFormat();
    std::string text = FormatMegabytes(done, format) + "/" + FormatMegabytes(total, format) + " MB";
    if (done != 0)
        text += " (" + FormatTwoDecimals(double(done) / double(total) * 100.0, format) + "%) @ " +
                FormatTwoDecimals(speed(), format) + " KB/s";
    return text;
}
