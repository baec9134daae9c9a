// libFuzzer target: the drive queries (selection, disc type, sessions, capabilities, write
// parameters, track and disc information, buffer capacity, the sense of a failed command in
// fixed or descriptor format, the checks before a burn) against a drive whose every reply
// comes from the input: its data, how much of it arrived, its status and its sense. No reply
// may crash or hang them, each query keeps its rules (drive_query_set.cpp), and what a query
// finds and sends depends on the replies alone: run again over buffers soiled beforehand, it
// comes out the same.
#include "drive_query_set.h"
#include "reply_script.h"

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::unique_ptr<TSCSIDevice> selected = NewSelectedDevice();
    static const auto dev = std::make_unique<TSCSIDevice>();
    static TReplyScript script(nullptr, 0);
    static const bool installed = [] {
        InstallDrive([](TTransportCall &call) { script.Answer(call); });
        return true;
    }();
    (void)installed;
    if (size < QueryHeaderSize)
        return 0;
    const auto &queries = DriveQueries();
    const TDriveQuery &query = queries[data[0] % queries.size()];
    const uint8_t arg = data[1];
    data += QueryHeaderSize;
    size -= QueryHeaderSize;

    script = TReplyScript(data, size);
    *dev = *selected;
    const TQueryOutcome clean = RunQuery(query, *dev, arg);
    if (!script.Truthful())
        return 0;
    script = TReplyScript(data, size);
    *dev = *selected;
    SoilReplyBuffers(*dev);
    Require(RunQuery(query, *dev, arg) == clean);
    return 0;
}
