// The folders of the disc's files: the recorder makes none but its default disc's own, and
// refuses a disc or a state file link whose folder does not exist, naming it.
#include "environment.h"
#include "files.h"
#include "raw_cdb_drive.h"
#include "test_dir.h"
#include "virtual_drive_address.h"

#include <cerrno>
#include <optional>

namespace fs = std::filesystem;
using vtest::TDrive;

namespace {

// Attaching fails naming the folder; nothing is made on the host.
void ExpectRefused(const std::string &spec, const fs::path &folder) {
    std::string error;
    EXPECT_EQ(vdrive::Attach(spec, &error), nullptr) << spec;
    EXPECT_NE(error.find("'" + folder.string() + "'"), std::string::npos) << error;
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder)) << folder;
    vdrive::Forget(spec);
}

TEST(DiscFolder, ThatDoesNotExistIsRefusedNamingIt) {
    fs::path dir = MakeTestDir();
    for (const char *medium : {"cd-r", "dvd+rw", "bd-re"})
        ExpectRefused(VirtualDriveAddress(medium, dir / "missing" / "disc.img"), dir / "missing");
    ExpectRefused(VirtualDriveAddress("dvd-r", dir / "a" / "b" / "disc.img"), dir / "a" / "b");
}

#ifndef _WIN32 // symbolic links need a privilege there
TEST(DiscFolder, AStateLinkIntoAFolderThatDoesNotExistIsRefused) {
    fs::path dir = MakeTestDir();
    fs::create_symlink(dir / "gone" / "real.state", dir / "disc.img.state");
    ExpectRefused(VirtualDriveAddress("dvd+r", dir / "disc.img"), dir / "gone");

    // A dangling link into a folder that exists is a disc not written yet: the save makes
    // the file it links to.
    fs::create_symlink(fs::path("states") / "real.state", dir / "other.img.state");
    fs::create_directory(dir / "states");
    TDrive d("dvd+r", dir / "other.img", TDrive::SmallDisc(100000));
    ASSERT_TRUE(d.Write(0, 16).Good());
    EXPECT_TRUE(fs::is_symlink(dir / "other.img.state"));
    EXPECT_NE(ReadAll(dir / "states" / "real.state").find("track 0 16"), std::string::npos);
}

// A folder that goes away under an attached recorder fails the write that needs it, with the
// host's reason; the recorder does not make it again.
TEST(DiscFolder, ThatGoesAwayFailsTheWriteAndIsNotMadeAgain) {
    fs::path dir = MakeTestDir();
    fs::create_directories(dir / "discs");
    TDrive d("dvd+rw", dir / "discs" / "disc.img", TDrive::SmallDisc(4096));
    fs::remove(dir / "discs");
    vtest::TReply r = d.Write(0, 16);
    EXPECT_SENSE(r, sense::WriteError);
    EXPECT_EQ(r.HostError, ENOENT);
    EXPECT_EQ(r.HostTask, THostTask::WriteDisc);
    EXPECT_FALSE(fs::exists(dir / "discs"));

    fs::create_directories(dir / "states");
    fs::create_symlink(dir / "states" / "real.state", dir / "linked.img.state");
    TDrive linked("dvd+rw", dir / "linked.img", TDrive::SmallDisc(4096));
    fs::remove(dir / "states");
    r = linked.Write(0, 16);
    EXPECT_SENSE(r, sense::WriteError);
    EXPECT_EQ(r.HostError, ENOENT);
    EXPECT_EQ(r.HostTask, THostTask::SaveState);
    EXPECT_FALSE(fs::exists(dir / "states"));
}
#endif

// A variable of the environment, set for the life of the guard.
class TEnvironmentGuard {
  public:
    TEnvironmentGuard(const char *name, const std::string &value) : Name(name) {
        if (const char *saved = std::getenv(name))
            Saved = saved;
        SetEnvironment(name, value.c_str());
    }
    ~TEnvironmentGuard() { SetEnvironment(Name, Saved ? Saved->c_str() : nullptr); }

  private:
    const char *Name;
    std::optional<std::string> Saved;
};

// The default recorder's folder under the user's state directory is the one the recorder
// makes, and only when the disc is first written.
TEST(DiscFolder, OfTheDefaultDiscIsMadeAtTheFirstWrite) {
    fs::path dir = MakeTestDir();
#ifdef _WIN32
    TEnvironmentGuard state("LOCALAPPDATA", (dir / "state").string());
#else
    TEnvironmentGuard state("XDG_STATE_HOME", (dir / "state").string());
#endif
    TEnvironmentGuard drive("PLIVANTO_VIRTUAL_DRIVE", "none");
    fs::path disc = dir / "state" / "plivanto" / "virtual-dvd+rw.img";
    TDrive d("dvd+rw", disc, TDrive::SmallDisc(4096));
    ASSERT_TRUE(d.DiscInfo().Good());
    EXPECT_FALSE(fs::exists(dir / "state")) << "attaching and asking make nothing";
    ASSERT_TRUE(d.Write(0, 1, 0x33).Good());
    EXPECT_EQ(ReadBytes(disc), std::vector<uint8_t>(2048, 0x33));
}

} // namespace
