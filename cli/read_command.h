// `read OUTPUT`: the disc (a session's data track, or every recorded sector) into an image
// file, with a live progress line, the image's digest and the count of unreadable sectors.
#pragma once
#include "component/qrxZavBPro.h"

#include <CLI/CLI.hpp>

struct TReadSettings {
    TDiscReadRequest Request;
};

void AddReadOptions(CLI::App *read, TReadSettings &s);
// The exit code: 0 when every sector was read, 1 when some stayed unreadable or the read
// failed or was stopped.
int RunRead(TZavBurnerPro &burner, const TReadSettings &s);
