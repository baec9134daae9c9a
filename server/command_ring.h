// The command ring of a TCMU backstore: the kernel queues each SCSI command of the LUN in a
// shared mapping of /dev/uioN, and every one is answered through the recorder.
#pragma once
#include "wire/transport_call.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace serve {

using TExecute = std::function<void(TTransportCall &)>;

class TCommandRing {
  public:
    ~TCommandRing();
    bool Open(const std::string &device, size_t mapSize, std::string *error);
    // Answers commands until stop is set (a signal handler sets it); false when the device
    // failed, with a reason.
    bool Serve(const TExecute &execute, const std::atomic<bool> &stop, std::string *error);

  private:
    void AnswerQueued(const TExecute &execute);
    void Answer(uint8_t *entry, const TExecute &execute);

    int Fd = -1;
    uint8_t *Map = nullptr;
    size_t MapSize = 0;
};

} // namespace serve
