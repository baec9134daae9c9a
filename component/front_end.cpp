// The component's getters for front ends that report more than the window: read from the
// device record and the burn context, never from the drive.
#include "qrxZavBPro.h"

#include "fs/locale_text.h"
#include "fs/qrxTree.h"
#include "fs/tree_listing.h"
#include "scsi/command_trace.h"
#include "scsi/transport.h"
#include "wire/sense.h"

#include <climits>
#include <vector>

// Answers from what earlier commands and jobs left in Dev and Ctx, so a value is as old as the
// last command that stored it: GetStoredDiscType does not notice a changed disc. GetImportedFiles
// walks the imported tree and passes its UTF-16 names through LocaleText, whose buffer allows
// MB_LEN_MAX bytes for each unit and one for the terminator. The trace and virtual drive functions
// at the end use neither record.
std::string LocaleText(std::u16string_view text) {
    std::vector<char> bytes(text.size() * MB_LEN_MAX + 1);
    ToSystemCodePage(text, bytes.data(), bytes.size());
    return bytes.data();
}

std::string TZavBurnerPro::GetDevicePath(uint8_t index) const {
    return index < Dev->DriveCount ? Dev->Drives[index].Path : "";
}

bool TZavBurnerPro::IsVirtualDevice(uint8_t index) const {
    return index < Dev->DriveCount && IsVirtualPath(Dev->Drives[index].Path);
}

uint8_t TZavBurnerPro::GetSelectedDevice() const { return Dev->SelectedIndex; }
uint8_t TZavBurnerPro::GetStoredDiscType() const { return Dev->DiscType; }
uint32_t TZavBurnerPro::GetBufferLength() const { return Dev->BufferLength; }
uint32_t TZavBurnerPro::GetBufferFree() const { return Dev->BufferFree; }

THostFailure TZavBurnerPro::GetHostFailure() const {
    THostFailure failure;
    int error = Dev->HostError;
    std::string address = Dev->DevicePath;
    if (error == 0 || !IsVirtualPath(address.c_str()))
        return failure;
    failure.Error = error;
    failure.Task = Dev->HostTask;
    // Finds the second colon, so later ones stay part of the file name: "virtual:cd:C:\a.img"
    // gives "C:\a.img". Without a second colon the whole address is returned.
    size_t colon = address.find(':', address.find(':') + 1);
    failure.DiscFile = colon == std::string::npos ? address : address.substr(colon + 1);
    return failure;
}

std::string TZavBurnerPro::GetFailedSenseText() const {
    TSenseCode sense = Ctx->FailedSense;
    // An additional sense code of 0 gives no text even when the key is set; GetFailedSense still
    // returns that key.
    return sense.Asc == 0 ? "" : ExplainSense(sense.Key, sense.Asc, sense.Ascq);
}

TSenseCode TZavBurnerPro::GetFailedSense() const { return Ctx->FailedSense; }

TBurnFigures TZavBurnerPro::GetBurnFigures() const { return BurnFigures(*Ctx); }

bool TZavBurnerPro::GetImportedFiles(const std::string &path,
                                     std::vector<TListedFile> *files) const {
    // Cleared before the lookup, so an unknown directory returns false with an empty list, while
    // an empty directory returns true with one.
    files->clear();
    const TDirNode *node = FindDirectory(Ctx->Tree, FromSystemCodePage(path).c_str());
    if (node == nullptr)
        return false;
    for (const TListedEntry &listed : ListBelow(Ctx->Tree, node))
        files->push_back({LocaleText(listed.Path), listed.Entry->Size,
                          listed.Entry->SubDir != nullptr, listed.Entry->StartSector});
    return true;
}

void TZavBurnerPro::SetTraceSink(void (*sink)(const char *line)) { SetCommandTraceSink(sink); }

bool TZavBurnerPro::IsVirtualDriveAddress(const std::string &address) {
    return IsVirtualPath(address.c_str());
}

std::string TZavBurnerPro::GetDefaultVirtualDrive() { return DefaultVirtualDrive(); }

bool TZavBurnerPro::CheckVirtualDriveAddress(const std::string &address, std::string *reason,
                                             bool *malformed) {
    return ::CheckVirtualDrive(address, reason, malformed);
}
