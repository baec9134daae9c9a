// The second line under an error the component gives: what went wrong on the host, and what
// to do about it.
#pragma once
#include "component/qrxZavBPro.h"

#include <string>

// Why the image cannot be opened for reading ("cannot open the image PATH: it is a
// directory; ..."), or "" when the file looks fine to the program.
std::string ImageOpenNote(const std::string &path);

// When the job's last failure was the virtual recorder's own file on the host (a full file
// system, no permission), not the disc it models: "the virtual recorder could not write its
// disc file FILE: no space left on device; ...", naming the file that failed (FILE.state when
// its state could not be saved) and what was being done. "" otherwise. writing: the job wrote
// to the disc (a burn or an erase), else it read; for a recorder that does not say.
std::string HostFailureNote(const TZavBurnerPro &burner, bool writing);

// "plivanto-cli: NOTE" on stderr, when there is a note.
void PrintNote(const std::string &note);
