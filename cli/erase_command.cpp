// `erase`: the checks the window makes before an erase, the job with its progress line, and
// the outcome in the window's words.
#include "erase_command.h"

#include "error_notes.h"
#include "interrupt.h"
#include "json_output.h"
#include "progress_display.h"

#include <iostream>

namespace {
using Clock = std::chrono::steady_clock;

// Nothing is sent to erase a disc that is not rewritable, or no disc at all.
bool Erasable(TZavBurnerPro &burner) {
    uint8_t type = burner.GetDiscType();
    if (type == dtUnknown) {
        std::cerr << "plivanto-cli: no disc in the drive, or a disc the drive cannot read\n";
        return false;
    }
    if (!burner.IsDiscErasable()) {
        std::cerr << "plivanto-cli: the " << DiscTypeName(type)
                  << " disc cannot be erased: it is not rewritable\n";
        return false;
    }
    return true;
}
} // namespace

int RunErase(TZavBurnerPro &burner, bool quick) {
    if (!Erasable(burner))
        return 1;
    bool done = false, failed = false;
    burner.OnEraseDone = [&](void *, uint8_t, bool eraseFailed) {
        done = true;
        failed = eraseFailed;
    };
    TInterruptGuard interrupt(burner, TInterruptAction::Refuse);
    std::cout << (quick ? "Erasing disc ..." : "Start erasing disc ...") << std::endl;
    auto start = Clock::now();
    burner.EraseDisc(quick);
    RunJobLoop(burner, done, [&] {
        TProgressSnapshot s;
        s.StateLabel = StateLabel(burner.GetState());
        s.ElapsedSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        return s;
    });
    if (!failed) {
        std::cout << "Erase done.\n";
        return 0;
    }
    const std::string error = burner.GetErrorText(); // asked for once: it is used up
    std::cerr << "Erase done with error.\nError: " << error << '\n';
    SetJsonError(error);
    PrintNote(HostFailureNote(burner, true));
    return 1;
}
