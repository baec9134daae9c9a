// One recorder per spec for the life of the process, and the transport backend over them.
#include "vdrive/backend.h"
#include "vdrive/recorder.h"

#include <map>
#include <system_error>

namespace vdrive {
namespace {

// Maps each spec to one shared recorder and each open handle to the recorder it drives. An open
// attaches the spec, holds the disc if the handle is exclusive, and then registers a number that
// sends and closes look up. One mutex guards both maps and the counter; commands, Hold, Unhold and
// Flush run outside it. Shared ownership keeps a recorder alive for its handles even after its
// spec is forgotten.
struct THandle {
    std::shared_ptr<TEmulatedRecorder> Recorder;
    bool Exclusive = false; // opened for a writing job, which holds the disc
};

struct TRegistry {
    std::mutex Lock;
    std::map<std::string, std::shared_ptr<TRecorder>> BySpec;
    std::map<TDeviceHandle, THandle> ByHandle;
    TDeviceHandle NextHandle = 1;
};

TRegistry &Registry() {
    // A function-local static is built on first use, and C++ makes that safe when several threads
    // arrive at once.
    static TRegistry registry;
    return registry;
}

} // namespace

std::shared_ptr<TRecorder> Attach(const std::string &spec, std::string *error,
                                  const TOptions &options) {
    std::string reason, file;
    TMedium medium;
    if (!ParseSpec(spec, &medium, &file, &reason)) {
        if (error)
            *error = reason;
        return nullptr;
    }
    TRegistry &r = Registry();
    // Held through Load as well, so two threads attaching the same spec cannot build two recorders
    // over one disc file.
    std::lock_guard<std::mutex> hold(r.Lock);
    // A spec already attached returns its existing recorder; the options passed now are not
    // applied to it.
    if (auto it = r.BySpec.find(spec); it != r.BySpec.end())
        return it->second;
    auto recorder = std::make_shared<TEmulatedRecorder>(file, options);
    if (!recorder->Load(medium, &reason)) {
        if (error)
            *error = reason;
        return nullptr;
    }
    // Registered only after a successful load, so a failed Attach leaves no entry and the next one
    // tries again.
    r.BySpec[spec] = recorder;
    return recorder;
}

std::shared_ptr<TRecorder> Find(const std::string &spec) {
    TRegistry &r = Registry();
    std::lock_guard<std::mutex> hold(r.Lock);
    auto it = r.BySpec.find(spec);
    return it == r.BySpec.end() ? nullptr : it->second;
}

void Forget(const std::string &spec) {
    // Declared outside the locked block so that, if this is the last reference, the recorder is
    // destroyed after the registry lock is released.
    std::shared_ptr<TRecorder> dropped;
    {
        TRegistry &r = Registry();
        std::lock_guard<std::mutex> hold(r.Lock);
        auto it = r.BySpec.find(spec);
        if (it == r.BySpec.end())
            return;
        dropped = it->second;
        r.BySpec.erase(it);
    }
    // A handle may keep the old object alive: its disc must be on file before a new Attach.
    static_cast<TEmulatedRecorder &>(*dropped).Flush();
}

} // namespace vdrive

bool VirtualOpen(const char *spec, TDeviceHandle *handle, int *osError, bool exclusive) {
    std::string error, file;
    vdrive::TMedium medium;
    bool wellFormed = spec && vdrive::ParseSpec(spec, &medium, &file, &error);
    // The downcast holds because Attach is the only place that fills BySpec, and it stores nothing
    // but TEmulatedRecorder.
    auto recorder = std::static_pointer_cast<vdrive::TEmulatedRecorder>(
        wellFormed ? vdrive::Attach(spec, &error, vdrive::EnvironmentOptions()) : nullptr);
    // The order matters: Hold is reached only with a recorder in hand and only for an exclusive
    // open. A refused Hold becomes the host's busy error.
    int refusal = !wellFormed                      ? int(std::errc::invalid_argument)
                  : !recorder                      ? int(std::errc::no_such_file_or_directory)
                  : exclusive && !recorder->Hold() ? vdrive::BusyError()
                                                   : 0;
    if (osError)
        *osError = refusal;
    if (refusal) {
        *handle = InvalidDeviceHandle;
        return false;
    }
    auto &r = vdrive::Registry();
    std::lock_guard<std::mutex> hold(r.Lock);
    *handle = r.NextHandle++;
    // Remembering the flag lets VirtualClose pair each successful Hold with one Unhold.
    r.ByHandle[*handle] = {recorder, exclusive};
    return true;
}

void VirtualSend(TDeviceHandle handle, TTransportCall &call) {
    std::shared_ptr<vdrive::TRecorder> recorder;
    {
        auto &r = vdrive::Registry();
        std::lock_guard<std::mutex> hold(r.Lock);
        auto it = r.ByHandle.find(handle);
        if (it != r.ByHandle.end())
            recorder = it->second.Recorder;
    }
    if (!recorder) {
        call.Delivered = false;
        call.OsError = int(std::errc::bad_file_descriptor);
        return;
    }
    // The lock is already released, so a long command does not block other drives, and the local
    // reference keeps the recorder alive if the handle is closed meanwhile.
    recorder->Execute(call);
}

bool VirtualClose(TDeviceHandle handle) {
    vdrive::THandle closed;
    {
        auto &r = vdrive::Registry();
        std::lock_guard<std::mutex> hold(r.Lock);
        auto it = r.ByHandle.find(handle);
        if (it == r.ByHandle.end())
            return false;
        closed = it->second;
        r.ByHandle.erase(it);
    }
    // The entry was erased under the lock, so a second close of this handle finds nothing and
    // cannot unhold twice.
    if (closed.Exclusive)
        closed.Recorder->Unhold();
    return true;
}

bool VirtualCheckAddress(const std::string &address, std::string *reason, bool *malformed) {
    vdrive::TMedium medium;
    std::string file;
    *malformed = !vdrive::ParseSpec(address, &medium, &file, reason);
    // A well-formed address is tested by really attaching it, so a successful check leaves the
    // recorder registered for the open that follows.
    return !*malformed && vdrive::Attach(address, reason, vdrive::EnvironmentOptions());
}
