// `verify [IMAGE]`: reads the disc back, against an image or the imported files, with a live
// progress line.
#pragma once
#include "component/qrxZavBPro.h"

#include <functional>
#include <string>

// Runs the verify to its end; the exit code (0 when every sector matched or was read, else 1).
int RunVerify(TZavBurnerPro &burner, const std::string &image);
// The verify job that `start` begins, with its progress line and outcome; startNote is the
// note shown when the start is refused ("" for none).
int RunVerifyJob(TZavBurnerPro &burner, const std::function<bool()> &start,
                 const std::string &startNote);
