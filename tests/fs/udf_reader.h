// A reader of the UDF structures in an image file, written for the tests from the on-disc
// formats: it follows the anchor to the volume descriptors, the partition's file set and the
// directories, and checks every tag (checksum, CRC, location) on the way.
#pragma once
#include "fs/udf_records.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// One extent of a file: its length in bytes and its first logical block, counted from the start of
// the partition and not of the disc.
struct TUdfAd {
    uint32_t Bytes = 0;
    uint32_t Block = 0;
};

// Children is filled for directories alone. Its keys are the raw identifier bytes, so a CS0 name
// keeps its leading compression byte.
struct TUdfFile {
    bool Directory = false;
    uint8_t Type = 0; // ECMA-167 4/14.6.6: 4 a directory, 5 a file, 12 a symbolic link
    uint64_t Size = 0;
    std::vector<TUdfAd> Ads;
    uint16_t Links = 0;
    uint32_t Permissions = 0;
    std::map<std::string, uint32_t> Children; // CS0 name -> file entry block
};

// Mount has to succeed first: it sets Partition, which Block adds to each block number, and Root,
// the entry to hand to File. Data then reads the contents of a file that File returned.
class TUdfReader {
  public:
    // `start` is the disc sector of the image's first sector.
    TUdfReader(const std::filesystem::path &image, uint32_t start)
        : In(image, std::ios::binary), Start(start) {}

    // Built byte by byte, so neither the alignment of p nor the byte order of the host matters.
    static uint16_t Get16(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }
    static uint32_t Get32(const uint8_t *p) {
        return uint32_t(Get16(p)) | uint32_t(Get16(p + 2)) << 16;
    }
    static uint64_t Get64(const uint8_t *p) { return Get32(p) | uint64_t(Get32(p + 4)) << 32; }

    std::vector<uint8_t> Sector(uint32_t disc) {
        std::vector<uint8_t> s(2048);
        // A short read leaves the stream in a failed state, in which later reads would fail too.
        // The vector keeps its 2048 bytes even then, so callers can index it.
        In.clear();
        // Disc sectors become image offsets: with Start 5000, sector 5016 is read at 16 * 2048 =
        // 32768.
        In.seekg(std::streamoff(uint64_t(disc - Start) * 2048));
        In.read(reinterpret_cast<char *>(s.data()), 2048);
        EXPECT_EQ(In.gcount(), 2048) << "sector " << disc;
        return s;
    }

    // The tag's identifier after its checks, or 0 when they fail.
    static uint16_t Tag(const uint8_t *d, size_t available, uint32_t location) {
        uint8_t sum = 0;
        // Byte 4 holds the checksum itself and is left out; the sum of the other fifteen wraps at
        // 256.
        for (int i = 0; i < 16; ++i)
            sum = uint8_t(sum + (i == 4 ? 0 : d[i]));
        const size_t body = Get16(d + 10);
        EXPECT_EQ(d[4], sum) << "checksum of tag " << Get16(d) << " at " << location;
        EXPECT_LE(16 + body, available);
        EXPECT_EQ(Get16(d + 8), UdfCrc(d + 16, std::min(body, available - 16)))
            << "CRC of tag " << Get16(d) << " at " << location;
        EXPECT_EQ(Get32(d + 12), location) << "location of tag " << Get16(d);
        EXPECT_EQ(Get16(d + 2), 2) << "descriptor version";
        return d[4] == sum && Get16(d + 8) == UdfCrc(d + 16, body) && Get32(d + 12) == location
                   ? Get16(d)
                   : 0;
    }

    // The anchor at `sector`, the main sequence it points to: the logical volume's file set.
    bool Mount(uint32_t anchor) {
        const std::vector<uint8_t> a = Sector(anchor);
        if (Tag(a.data(), 2048, anchor) != UdfAnchorTag)
            return false;
        // The anchor gives the main sequence as a length in bytes at 16 and a first sector at 20;
        // 32768 bytes are 16 sectors.
        const uint32_t main = Get32(&a[20]);
        // Of several descriptors of one kind the last is kept, and kinds not named here are passed
        // over. A failed tag ends the mount.
        for (uint32_t s = main; s < main + Get32(&a[16]) / 2048; ++s) {
            const std::vector<uint8_t> d = Sector(s);
            const uint16_t id = Tag(d.data(), 2048, s);
            if (id == UdfPrimaryVolumeTag)
                Pvd = d;
            else if (id == UdfLogicalVolumeTag)
                Lvd = d;
            else if (id == UdfPartitionTag)
                Pd = d;
            else if (id == UdfTerminatingTag)
                break;
            else if (id == 0)
                return false;
        }
        if (Lvd.empty() || Pd.empty())
            return false;
        // Must be set before the first call of Block. From here on tags carry block numbers within
        // the partition, so fsd itself is the location to check.
        Partition = Get32(&Pd[188]);
        const uint32_t fsd = Get32(&Lvd[252]);
        const std::vector<uint8_t> f = Block(fsd);
        if (Tag(f.data(), 2048, fsd) != UdfFileSetTag)
            return false;
        Root = Get32(&f[404]);
        return true;
    }

    // A logical block of the partition.
    std::vector<uint8_t> Block(uint32_t block) { return Sector(Partition + block); }

    // For a directory this reaches the whole tree below it, since Identifiers calls File again for
    // each child. Calling it on Root therefore checks every entry under the root.
    TUdfFile File(uint32_t entry) {
        TUdfFile file;
        const std::vector<uint8_t> d = Block(entry);
        if (Tag(d.data(), 2048, entry) != UdfFileEntryTag) {
            ADD_FAILURE() << "no file entry at " << entry;
            return file;
        }
        file.Type = d[27];
        file.Directory = d[27] == 4;
        file.Size = Get64(&d[56]);
        file.Links = Get16(&d[48]);
        file.Permissions = Get32(&d[44]);
        EXPECT_EQ(Get16(&d[34]) & 7, 0) << "short allocation descriptors";
        const uint32_t ads = Get32(&d[172]), ea = Get32(&d[168]);
        // The descriptors follow the 176 fixed bytes and the extended attributes, 8 bytes each:
        // with ea 0 and ads 16 they are at 176 and 184. The top two bits of a length give the
        // extent's type and are masked off.
        for (uint32_t at = 176 + ea; at < 176 + ea + ads; at += 8)
            file.Ads.push_back({Get32(&d[at]) & 0x3FFFFFFF, Get32(&d[at + 4])});
        if (file.Directory)
            Identifiers(file, entry);
        return file;
    }

    std::vector<uint8_t> Data(const TUdfFile &file) {
        std::vector<uint8_t> data;
        for (const TUdfAd &ad : file.Ads)
            for (uint32_t done = 0; done < ad.Bytes; done += 2048) {
                // Each extent starts on a block of its own and its last block is cut: 5000 bytes
                // give 2048, 2048 and 904.
                const std::vector<uint8_t> s = Block(ad.Block + done / 2048);
                data.insert(data.end(), s.begin(),
                            s.begin() + std::min<uint32_t>(2048, ad.Bytes - done));
            }
        return data;
    }

    std::vector<uint8_t> Pvd, Lvd, Pd;
    uint32_t Root = 0;
    uint32_t Partition = 0; // the disc sector of logical block 0

  private:
    void Identifiers(TUdfFile &dir, uint32_t entry) {
        const std::vector<uint8_t> data = Data(dir);
        ASSERT_EQ(data.size(), dir.Size);
        bool parent = false;
        for (size_t pos = 0; pos + 38 <= data.size();) {
            const uint8_t *d = data.data() + pos;
            // Identifiers are padded to a multiple of 4: with no implementation use and a 5-byte
            // name, 38 + 5 = 43 becomes 44.
            const size_t length = (38 + Get16(d + 36) + d[19] + 3) & ~size_t(3);
            // The tag names the block in which the identifier starts: at pos 2100 that is the
            // first extent's block plus 1. This counts on a directory's blocks following one
            // another.
            ASSERT_EQ(Tag(d, data.size() - pos, dir.Ads[0].Block + uint32_t(pos / 2048)),
                      UdfFileIdTag);
            const std::string name(reinterpret_cast<const char *>(d + 38 + Get16(d + 36)), d[19]);
            // The parent entry is not followed; going back up from here would never end.
            if (d[18] & 0x08) {
                EXPECT_EQ(pos, 0u) << "the parent comes first in " << entry;
                parent = true;
            } else {
                // emplace refuses a key it already has, so a name listed twice fails the test.
                EXPECT_TRUE(dir.Children.emplace(name, Get32(d + 24)).second) << name;
                EXPECT_EQ(bool(d[18] & 0x02), File(Get32(d + 24)).Directory) << name;
            }
            pos += length;
        }
        EXPECT_TRUE(parent) << entry;
    }

    std::ifstream In;
    uint32_t Start;
};
