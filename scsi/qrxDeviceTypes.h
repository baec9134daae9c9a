// Disc type codes derived from the drive's current MMC profile, and what each type is: one
// table of traits that every part of the engine reads.
#pragma once
#include <cstdint>

enum TDiscType : uint8_t {
    dtUnknown = 0,
    dtCDROM = 1,
    dtCDR = 2,
    dtCDRW = 3,
    dtDVDROM = 4,
    dtDVDR = 5,
    dtDVDRAM = 6,
    // 7 is not used
    dtDVDRWOverwrite = 8,
    dtDVDRWSequential = 9,
    dtDVDPlusRW = 10,
    dtDVDPlusR = 11,
    dtDVDPlusRDL = 12,
    dtBDROM = 13,
    dtBDRSequential = 14,
    dtBDRRandom = 15,
    dtBDRE = 16,
    dtHDDVDROM = 17,
    dtHDDVDR = 18,
    dtHDDVDRAM = 19,
    dtDDCDROM = 20,
    dtDDCDR = 21,
    dtDDCDRW = 22,
};

// How a disc is closed once its data is written.
enum class TClosing : uint8_t {
    RandomWritable, // sync, wait, close the track, write parameters, close the session
    CD,             // sync, wait, write parameters, close the session (else the track)
    DVDRAM,         // as RandomWritable, without the waits before closing
    DVDMinusR,      // two tracks closed, then the session
    DVDMinusRW,     // the track, then the session with Immed and a wait
    DVDPlusR,       // the track, then the session or (finalizing) the disc
    DVDPlusRDL,     // the track, then the session or (finalizing) the disc
    DVDPlusRW,      // close function 3: stop the background format
};

// Which layout of the write parameters page 05h a disc type takes.
enum class TWriteParamsLayout : uint8_t { Standard, DoubleDensityCD, DVDMinus, DVDPlus, DVDPlusDL };

// When page 05h is told whether the disc stays open for a further session.
enum class TSessionChoice : uint8_t {
    AtClose,       // only at the close, before closing the session
    BeforeWriting, // before writing too, where the drive may fix it then
    NeverFinalized // always open: rewritten in place, never finalized
};

// How an erase job blanks or formats a disc type.
enum class TErase : uint8_t {
    Blank,           // BLANK; drives refuse it where it does not apply
    FormatDVDRAM,    // quick: zeros over the start; full: FORMAT UNIT
    FormatDVDPlusRW, // FORMAT UNIT, then zeros over the start while it formats
    FormatBDRE,      // the quick format, whichever was asked
};

struct TDiscTypeTraits {
    uint8_t Code;
    const char *Name;           // "CD-R", "DVD+RW", "none" for 0
    uint16_t Profile;           // MMC profile number (GET CONFIGURATION bytes 6-7); 0 for none
    double SpeedUnit;           // 1x in the drive's kB/s: CD 176.46, DVD 1385, BD and HD DVD 4495.5
    bool WriteOnce;             // each sector written once (sequential or random recording)
    bool Overwritable;          // rewritable in place, without blanking
    bool ReadOnly;              // pressed: never writable
    bool TestWrite;             // the drive can simulate a write on it
    bool Streaming;             // written with SET STREAMING for its speed
    bool Erasable;              // rewritable by its type alone, whatever the disc information says
    uint16_t WriteFeatures[3];  // GET CONFIGURATION features that say a drive writes it; 0 ends
    uint8_t CapabilityWriteBit; // page 2Ah byte 3 bit that says so; 0: the page cannot tell
    TClosing Closing;
    TWriteParamsLayout WriteParams;
    uint16_t PacketSize;      // sectors per WRITE are a multiple of this
    bool Finalizable;         // finalizing closes the session with close function 110b
    bool WriteParamsRequired; // a refused page 05h fails the job even without a test write
    TSessionChoice SessionChoice;
    bool ReserveTrack; // a timestamp and RESERVE TRACK before the data
    TErase Erase;
};

// The traits of a disc type code; codes the engine does not know read as dtUnknown's, named
// "?".
const TDiscTypeTraits &DiscTraits(uint8_t discType);

// Maps an MMC profile number (GET CONFIGURATION bytes 6-7) to a disc type code; 0 for
// profiles the engine does not know.
uint8_t DiscTypeOfProfile(uint16_t profile);

// A short name for a disc type code ("CD-R", "DVD+RW", "none" for 0).
const char *DiscTypeName(uint8_t discType);
