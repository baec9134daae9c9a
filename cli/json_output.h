// --json: JSON lines on stdout for scripts. Each object has a "type": "progress" while a job
// runs, the command's data ("info", "drives", "speeds", "files"), and last of all one
// "result" with the outcome. The human lines meant for stdout go nowhere then; stderr keeps
// its lines, and the first of them is the result's error when no job named one.
#pragma once
#include <nlohmann/json_fwd.hpp>

#include <string>

// Objects keep their fields in the order they were made: "type" first.
using TJson = nlohmann::ordered_json;

bool JsonMode();
// Takes over stdout and stderr for JSON; call before anything is printed.
void StartJsonMode();
// One object on a line of stdout, flushed at once.
void EmitJson(const TJson &object);
// The fields the command adds to its result (digests, figures of the burn).
TJson &JsonResult();
// The result's error text: the first one given stays, as it names the cause.
void SetJsonError(const std::string &text);
// Emits the result for the command and its exit code (in JSON mode); returns the code.
int FinishJson(const std::string &command, int code);
