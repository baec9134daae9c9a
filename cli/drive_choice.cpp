// Opening the drive that --drive names, and the tidying of drive display names.
#include "drive_choice.h"
#include "path_probe.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {
// At most three digits, so the std::stoi in OpenDrive cannot overflow; "1234" is taken as a path
// instead. The unsigned char parameter keeps std::isdigit defined for bytes above 127.
bool IsIndex(const std::string &s) {
    return !s.empty() && s.size() <= 3 &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string DrivesFound(int count) {
    return std::to_string(count) + (count == 1 ? " drive found" : " drives found");
}

TDriveChoice Fail(TOpenResult result, std::string error) { return {result, std::move(error)}; }

// Works on the list of the latest scan, so a scan has to come first. An index past the end is the
// user's mistake (BadUsage), a drive that cannot be selected is a failure.
TDriveChoice SelectIndex(TZavBurnerPro &burner, int index) {
    int count = burner.GetDeviceCount();
    // Checked before the cast to uint8_t below: 300 would otherwise wrap to 44 and could name
    // another drive.
    if (index >= count)
        return Fail(TOpenResult::BadUsage,
                    "no drive " + std::to_string(index) + " (" + DrivesFound(count) + ")");
    if (!burner.SelectDevice(uint8_t(index)))
        return Fail(TOpenResult::Failed, std::string("the drive does not answer: ") +
                                             burner.GetDevicePath(uint8_t(index)));
    return {};
}

// Resolves symbolic links and relative parts, so that a link to a device matches the device
// itself. std::filesystem::canonical needs an existing path; when it fails, the text is returned
// as given and the comparison is a plain one.
std::string Canonical(const std::string &path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::canonical(path, ec);
    return ec ? path : p.string();
}

// Why a device path is not among the drives: the system's reason when it cannot be opened.
std::string WhyNotListed(const std::string &path) {
    if (int error = ProbePath(path).Error; error != 0) {
        // Copied at once, since a later std::strerror call may overwrite the buffer. The first
        // letter is lowered because the reason follows a colon.
        std::string reason = std::strerror(error);
        if (!reason.empty())
            reason[0] = char(std::tolower(static_cast<unsigned char>(reason[0])));
        return "cannot open " + path + ": " + reason;
    }
    return path + " is not an optical drive";
}

// Both sides go through Canonical, and the first match wins. The match is handed to SelectIndex,
// so a drive that does not answer is reported the same way as one named by index.
TDriveChoice SelectPath(TZavBurnerPro &burner, const std::string &path) {
    std::string wanted = Canonical(path);
    for (int i = 0; i < burner.GetDeviceCount(); ++i)
        if (Canonical(burner.GetDevicePath(uint8_t(i))) == wanted)
            return SelectIndex(burner, i);
    return Fail(TOpenResult::Failed, WhyNotListed(path));
}

// The scan lists the named virtual recorder first; the recorder's own check gives the reason
// when its disc cannot be used.
TDriveChoice OpenVirtual(TZavBurnerPro &burner, const std::string &spec) {
    std::string error;
    bool malformed = false;
    if (!burner.SetScanVirtualDrive(spec, &error, &malformed))
        return Fail(malformed ? TOpenResult::BadUsage : TOpenResult::Failed, error);
    // The recorder must be set before this scan, or index 0 below would be some other drive.
    burner.ScanDevices();
    return SelectIndex(burner, 0);
}

constexpr const char *EnvironmentDrive = "PLIVANTO_VIRTUAL_DRIVE";
} // namespace

std::string NoDriveFound() {
    std::string spec = TZavBurnerPro::GetDefaultVirtualDrive(), reason;
    bool malformed = false;
    if (spec.empty())
        return std::string("no drive found (") + EnvironmentDrive +
               "=none leaves out the virtual recorder)";
    if (!TZavBurnerPro::CheckVirtualDriveAddress(spec, &reason, &malformed))
        return "no drive found: the virtual recorder " + spec + " cannot be used: " + reason;
    return "no drive found";
}

// Ok means only that the scan was made: the list may still be empty, and OpenDrive checks the
// count itself.
TDriveChoice ScanDrives(TZavBurnerPro &burner) {
    const char *value = std::getenv(EnvironmentDrive);
    // An unset variable, an empty one and "none" all skip the check and go straight to the scan.
    if (value != nullptr && *value != '\0' && std::string(value) != "none") {
        std::string error;
        bool malformed = false;
        if (!burner.SetScanVirtualDrive(value, &error, &malformed))
            return Fail(malformed ? TOpenResult::BadUsage : TOpenResult::Failed,
                        std::string(EnvironmentDrive) + ": " + error +
                            "; set it to virtual:MEDIUM:FILE, or to none for no virtual recorder");
    }
    burner.ScanDevices();
    return {};
}

// The order of the tests decides what a spec means. A virtual address goes first and never
// consults the environment variable. After the scan, an empty spec takes the last drive (index 2
// of three), up to three digits are an index, and the rest is a path; a file called 1 must be
// given as "./1".
TDriveChoice OpenDrive(TZavBurnerPro &burner, const std::string &spec) {
    if (TZavBurnerPro::IsVirtualDriveAddress(spec))
        return OpenVirtual(burner, spec);
    if (TDriveChoice scan = ScanDrives(burner); scan.Result != TOpenResult::Ok)
        return scan;
    if (spec.empty()) {
        if (burner.GetDeviceCount() == 0)
            return Fail(TOpenResult::Failed, NoDriveFound());
        return SelectIndex(burner, burner.GetDeviceCount() - 1);
    }
    if (IsIndex(spec))
        return SelectIndex(burner, std::stoi(spec));
    return SelectPath(burner, spec);
}

// Only the colons and the comma are tested, not the digits. Trimming belongs to the prefix case: a
// name without the prefix keeps its outer blanks. "1:0:0, DVD " becomes "DVD".
std::string TidyDriveName(const std::string &name) {
    std::string s = name;
    if (s.size() >= 6 && s[1] == ':' && s[3] == ':' && s[5] == ',') {
        s.erase(0, 6);
        auto blank = [](unsigned char c) { return c <= ' '; };
        while (!s.empty() && blank(s.front()))
            s.erase(s.begin());
        while (!s.empty() && blank(s.back()))
            s.pop_back();
    }
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // Pairs do not overlap, so longer runs only shrink: three spaces become two, and four also
        // become two.
        if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ')
            ++i; // two spaces become one; the scan goes on after the pair
        out += s[i];
    }
    return out;
}
