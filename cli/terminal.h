// Whether stdout is a terminal that redraws a line in place: a carriage return and the
// erase-to-end-of-line sequence (ESC [ K).
#pragma once

bool StdoutRedrawsLines();
