// The recorder object behind a spec: one drive state, guarded by one lock, with its fault
// list, command trace and the jobs holding it.
#pragma once
#include "vdrive/drive.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vdrive {

class TEmulatedRecorder final : public TRecorder {
  public:
    TEmulatedRecorder(const std::string &file, const TOptions &options) : Drive(file, options) {}
    ~TEmulatedRecorder() override;
    bool Load(TMedium m, std::string *error) { return Drive.Load(m, error); }
    // Writes what the state file does not hold yet.
    void Flush();
    // A handle opened for a writing job: the disc is held, if it exists, until Unhold. False
    // while another job holds it, here or in another recorder.
    bool Hold();
    void Unhold();

    void Execute(TTransportCall &call) override;
    void Reconfigure(const TOptions &options) override;
    TOptions Options() const override;
    void InjectFault(const TFault &fault) override;
    void ClearFaults() override;
    std::vector<TTraceEntry> Trace() const override;
    void ClearTrace() override;
    TMedium GetMedium() const override;
    std::string DiscFile() const override;
    TWriteStats WriteStats() const override;

  private:
    void Run(TCommand &c, Clock::time_point now);
    void Apply(THandler handler, bool changesFiles, TCommand &c);
    bool TakeFault(TCommand &c);
    void Finish(TTransportCall &call, TCommand &c);
    void WakeSaver();
    void SaveInBackground();

    mutable std::mutex Lock;
    TDrive Drive;
    std::vector<TFault> Faults;
    std::vector<TTraceEntry> Log;
    int Holders = 0;
    // Saves the state file off the commands' path when a WRITE asks for it.
    std::thread Saver;
    std::condition_variable SaverWake;
    bool StopSaver = false;
};

} // namespace vdrive
