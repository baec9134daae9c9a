// What a verify without an image reads back: the files of a session of the disc in the drive.
#pragma once
#include <string>

class TZavBurnerPro;

// Empties the imported tree and imports the session (0: the disc's last) of the disc now in
// the drive, so that nothing of an earlier disc is read. True when the tree holds every entry
// of the session and a file among them; else false, with the reason in *problem.
bool PrepareFileVerify(TZavBurnerPro &burner, uint8_t session, std::string *problem);
