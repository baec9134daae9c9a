// SHA-256 digests of the burn's data and of what a verify read back, through the virtual
// recorder: equal to sha256sum's of the image, padding left out, and none from a job that
// did not read everything.
#include "burn_fixture.h"
#include "case_name.h"
#include "engine/sha256.h"

#include <fstream>
#include <string>
#include <vector>

namespace {

// Images of WriteImage's bytes and their digests, as `sha256sum` gives them.
struct TDigestCase {
    const char *Name;
    int64_t Size;
    const char *Sha256;
};

constexpr TDigestCase DigestCases[] = {
    {"OneByte", 1, "4bf5122f344554c53bde2ebb8cd2b7e3d1600ad631c385a5d7cce23c7785459a"},
    {"ThreeSectors", 3 * 2048, "1ca1cd6a34b75a2ae1917da8b0e4efdb5b0b2c0fdf3b97a1ac5914561c2538e5"},
    {"OneCacheBlock", 65536, "3728bb62101a8b0ae890226785dcfa18548a3fba07e666643904656a29bf9e30"},
    {"PartLastSector", 3 * 65536 + 5000,
     "42ffa089bbbbe8b4e4f15e7aa9d754bc3e1ed687ff0101014b1b370887924e9f"},
    {"SectorPastBlocks", 5 * 65536 + 2048,
     "4416193d60464682bd0d26618c1c7da38f4cb8024f27c737a74d9210c62d93e7"},
};

class DigestTest : public BurnTest {
  protected:
    std::filesystem::path Image;

    void BurnImage(int64_t size) {
        Image = MakeImage(size);
        ASSERT_TRUE(Burn(Image));
        ASSERT_FALSE(WriteFailed) << Burner->GetErrorText();
    }

    bool VerifyAgainst(const std::filesystem::path &image) {
        return Burner->VerifyDisc(image.string()) && WaitForVerifyDone();
    }
    bool ReadDigest(int64_t bytes) {
        return Burner->VerifyDiscDigest(bytes) && WaitForVerifyDone();
    }

    // Changes one byte of the disc file behind the recorder's back.
    void ChangeDiscByte(int64_t offset) {
        Rec.reset();
        vdrive::Forget(Spec);
        {
            std::fstream disc(DiscPath(), std::ios::in | std::ios::out | std::ios::binary);
            disc.seekg(offset);
            char byte = 0;
            disc.get(byte);
            disc.seekp(offset);
            disc.put(char(byte ^ 0x5A));
            ASSERT_TRUE(disc.good());
        }
        std::string error;
        Rec = vdrive::Attach(Spec, &error, Options);
        ASSERT_TRUE(Rec) << error;
    }

    // The READ (10) commands that reached the drive: {LBA, blocks}.
    std::vector<std::pair<uint32_t, uint16_t>> Reads() const {
        std::vector<std::pair<uint32_t, uint16_t>> out;
        for (const auto &e : Trace())
            if (Op(e) == op::Read10)
                out.push_back({GetBE32(&e.Cdb[2]), GetBE16(&e.Cdb[7])});
        return out;
    }
};

class DigestOfImage : public DigestTest, public ::testing::WithParamInterface<TDigestCase> {};

// The burn's digest is of the bytes the image holds, not of the sectors written; the verify's
// of the disc's sectors cut to the image's length, whether it compares them or only reads.
TEST_P(DigestOfImage, BurnAndVerifyGiveSha256sumsDigest) {
    const TDigestCase &c = GetParam();
    Load("dvd+r");
    BurnImage(c.Size);
    EXPECT_EQ(Burner->GetImageSha256(), c.Sha256);
    EXPECT_EQ(Burner->GetDiscSha256(), "");

    ASSERT_TRUE(VerifyAgainst(Image));
    ASSERT_FALSE(VerifyFailed) << Burner->GetErrorText();
    EXPECT_EQ(Burner->GetDiscSha256(), c.Sha256);
    EXPECT_EQ(Burner->GetImageSha256(), "") << "the verify made no digest of the image";

    Rec->ClearTrace();
    ASSERT_TRUE(ReadDigest(c.Size));
    ASSERT_FALSE(VerifyFailed) << Burner->GetErrorText();
    EXPECT_EQ(Burner->GetDiscSha256(), c.Sha256);
    const int64_t sectors = (c.Size + 2047) / 2048;
    int64_t read = 0;
    for (const auto &[lba, blocks] : Reads()) {
        EXPECT_EQ(lba, read) << "the sectors are read in order from sector 0";
        read += blocks;
    }
    EXPECT_EQ(read, sectors);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DigestOfImage, ::testing::ValuesIn(DigestCases), TCaseName());

// A byte of the data changed on the disc changes the digest read and fails the comparison;
// one in the zeros past the image's end is no part of the digest.
TEST_F(DigestTest, ReadDigestCoversTheDataAndNotThePadding) {
    const TDigestCase &c = DigestCases[3];
    Load("dvd+rw");
    BurnImage(c.Size);
    ChangeDiscByte(c.Size + 100);
    ASSERT_TRUE(ReadDigest(c.Size));
    EXPECT_FALSE(VerifyFailed) << Burner->GetErrorText();
    EXPECT_EQ(Burner->GetDiscSha256(), c.Sha256);

    ChangeDiscByte(77 * 2048 + 1000);
    ASSERT_TRUE(ReadDigest(c.Size));
    EXPECT_FALSE(VerifyFailed) << Burner->GetErrorText();
    const std::string changed = Burner->GetDiscSha256();
    EXPECT_EQ(changed.size(), 64u);
    EXPECT_NE(changed, c.Sha256);

    ASSERT_TRUE(VerifyAgainst(Image));
    EXPECT_TRUE(VerifyFailed);
    EXPECT_EQ(Burner->GetErrorText(), "Sector 77 differs from the image.");
    EXPECT_EQ(Burner->GetDiscSha256(), "") << "a run that stopped early has no digest";
}

// A verify that did not read all its sectors leaves no digest, nor the one of the run before.
TEST_F(DigestTest, NoDigestFromAVerifyThatStoppedShort) {
    const TDigestCase &c = DigestCases[3];
    Load("dvd+rw");
    BurnImage(c.Size);
    ASSERT_TRUE(VerifyAgainst(Image));
    ASSERT_FALSE(Burner->GetDiscSha256().empty());

    Rec->InjectFault(ReadFault(40, sense::UnrecoveredReadError, Forever));
    ASSERT_TRUE(ReadDigest(c.Size));
    EXPECT_TRUE(VerifyFailed);
    EXPECT_EQ(Burner->GetDiscSha256(), "");
}

// A source that ends before its size stops the burn before its last block: no digest.
TEST_F(DigestTest, NoDigestFromABurnWhoseImageEndsShort) {
    Load("dvd+rw");
    const std::filesystem::path image = MakeImage(48 * 65536, "shrinking.iso");
    ASSERT_TRUE(StartBurnOfShrinkingImage(image, 35 * 65536 + 1000));
    ASSERT_TRUE(WaitForWriteDone());
    EXPECT_TRUE(WriteFailed);
    EXPECT_EQ(Burner->GetImageSha256(), "");
}

// The seam itself, fed in pieces of every kind: the digests of FIPS 180-2's examples.
TEST(Sha256, KnownDigestsInPieces) {
    const std::string million(1000000, 'a');
    struct TVector {
        std::string Text;
        size_t Piece;
        const char *Hex;
    } vectors[] = {
        {"", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 7,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {million, 65536, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const TVector &v : vectors) {
        TSha256 digest;
        for (size_t at = 0; at < v.Text.size(); at += v.Piece)
            digest.Update(v.Text.data() + at, std::min(v.Piece, v.Text.size() - at));
        EXPECT_EQ(digest.HexDigest(), v.Hex) << v.Text.substr(0, 10);
    }
}

} // namespace
