// Choosing the files a verify without an image reads back, for every front end.
#include "file_verify.h"

#include "qrxZavBPro.h"

bool PrepareFileVerify(TZavBurnerPro &burner, bool importLast) {
    if (importLast) {
        burner.ImportSession(0, "\\");
        if (burner.GetImportOutcome() != TImportOutcome::Imported)
            return false;
    }
    return burner.Context().Tree.FileCount > 0;
}
