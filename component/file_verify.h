// What a verify without an image reads back: the files of an imported session.
#pragma once

class TZavBurnerPro;

// With importLast, imports the disc's last session first (else keeps the one imported
// before). True when the imported tree holds a file to read back: without one a verify
// would prove nothing.
bool PrepareFileVerify(TZavBurnerPro &burner, bool importLast);
