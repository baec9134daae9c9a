// One image (or one prepared data disc) burned to several recorders at once: the source is
// read once into a shared ring, and every drive's burn takes from it at its own pace. Each
// drive keeps its own component: its checks, closing, errors, progress and completion event.
// A drive whose start is refused is left out; the others go on.
#pragma once
#include "component/qrxZavBPro.h"
#include "engine/shared_source.h"

#include <memory>
#include <string>
#include <vector>

class TMultiBurn {
  public:
    // The burners have their drives selected and their settings applied; they outlive this.
    // The ring holds the first burner's cache size (the smallest cache at least).
    explicit TMultiBurn(std::vector<TZavBurnerPro *> burners);
    TMultiBurn(const TMultiBurn &) = delete;
    TMultiBurn &operator=(const TMultiBurn &) = delete;

    // Starts every burn; True when at least one started. Each started burn ends with its
    // burner's OnWriteDone; a refused one has its text in StartError.
    bool BurnISOImage(const std::string &fileName);
    bool BurnImageSource(std::shared_ptr<TImageSource> source);
    // The prepared data disc of `from` (one of the burners), burned to all; each burner can
    // read it back with VerifyFiles afterwards.
    bool BurnFiles(TZavBurnerPro &from);

    bool Started(size_t drive) const { return Starts[drive]; }
    // The refused start's text; "" for a burn that started.
    const std::string &StartError(size_t drive) const { return Errors[drive]; }
    // The shared ring's figures, and the reads of the source; zero before a start.
    TSharedSourceStats Stats() const;
    void AbortAll();

  private:
    std::vector<TZavBurnerPro *> Burners;
    std::vector<bool> Starts;
    std::vector<std::string> Errors;
    std::shared_ptr<TSharedSource> Shared;
};
