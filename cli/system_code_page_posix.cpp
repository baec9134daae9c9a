// POSIX paths are bytes, handed to the system as they are: nothing to set.
#include "system_code_page.h"

void UseSystemCodePage() {}
