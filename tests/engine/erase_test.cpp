// The erase job against the virtual recorder: what reaches the drive and the disc.
#include "burn_fixture.h"
