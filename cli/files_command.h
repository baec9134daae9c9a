// `burn-files PATH...` and `mkiso OUTPUT PATH...`: a data disc made from files and folders,
// burned or written to an image file, with the file-system options both share.
#pragma once
#include "burn_options.h"
#include "component/qrxZavBPro.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

struct TFilesSettings {
    std::vector<std::string> Paths; // PATH or DEST=PATH
    std::string VolumeId;
    bool NoJoliet = false;
    bool Iso1999 = false;
    bool Udf = false;
    std::string BootImage;
    bool BootInfoTable = false;
    bool Append = false; // a new session on the disc, over its last (or Session)
    int Session = 0;
    bool Replace = false;
};

void AddFileSystemOptions(CLI::App *command, TFilesSettings &s);
// --append, --session and --replace of burn-files.
void AddAppendOptions(CLI::App *command, TFilesSettings &s);

// Lays the data disc out on the burner ("PREPARING"); False, said on stderr, when it fails.
bool PrepareDataDisc(TZavBurnerPro &burner, const TFilesSettings &files);

// Burns the files (and reads the disc back when asked); the exit code.
int RunBurnFiles(TZavBurnerPro &burner, const TBurnOptions &burn, const TFilesSettings &files);

// Writes the files' image to output; the exit code. Needs no drive.
int RunMkiso(TZavBurnerPro &burner, const std::string &output, const TFilesSettings &files);
