// The several burns of one source. The reader starts before the first burn, since a burn's
// start waits for its first blocks; a drive that has not started yet holds the ring at its
// start until it does, or until its view is dropped at a refusal.
#include "multi_burn.h"

#include "engine/image_file.h"
#include "engine/image_file_source.h"

TMultiBurn::TMultiBurn(std::vector<TZavBurnerPro *> burners)
    : Burners(std::move(burners)), Starts(Burners.size(), false), Errors(Burners.size()) {}

bool TMultiBurn::BurnISOImage(const std::string &fileName) {
    std::FILE *file = OpenImageFile(fileName.c_str());
    if (!file) {
        // Each burner refuses it with its own text, before a word to its drive.
        for (size_t i = 0; i < Burners.size(); ++i)
            if (!Burners[i]->BurnISOImage(fileName))
                Errors[i] = Burners[i]->GetErrorText();
        return false;
    }
    return BurnImageSource(std::make_shared<TImageFileSource>(file, fileName));
}

bool TMultiBurn::BurnFiles(TZavBurnerPro &from) {
    std::shared_ptr<TImageSource> source = from.TakePreparedFiles();
    if (!source) {
        for (size_t i = 0; i < Burners.size(); ++i)
            Errors[i] = from.GetFilesError();
        return false;
    }
    for (TZavBurnerPro *burner : Burners)
        burner->ShareBurnedFiles(from);
    return BurnImageSource(std::move(source));
}

bool TMultiBurn::BurnImageSource(std::shared_ptr<TImageSource> source) {
    if (Burners.empty())
        return false;
    const int64_t ringBytes =
        std::max<int64_t>(int64_t(Burners.front()->GetCacheSize()) << 20, MinCacheBytes);
    Shared = TSharedSource::Create(std::move(source), ringBytes);
    std::vector<std::shared_ptr<TImageSource>> views;
    for (TZavBurnerPro *burner : Burners)
        views.push_back(Shared->Attach(&burner->Context().AbortRequested));
    Shared->Start();
    bool any = false;
    for (size_t i = 0; i < Burners.size(); ++i) {
        Burners[i]->UseStagingCache();
        Starts[i] = Burners[i]->BurnImageSource(std::move(views[i]));
        if (!Starts[i])
            Errors[i] = Burners[i]->GetErrorText();
        any = any || Starts[i];
    }
    return any;
}

TSharedSourceStats TMultiBurn::Stats() const {
    return Shared ? Shared->Stats() : TSharedSourceStats{};
}

void TMultiBurn::AbortAll() {
    for (size_t i = 0; i < Burners.size(); ++i)
        if (Starts[i])
            Burners[i]->Abort();
}
