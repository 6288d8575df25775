// On Windows the system headers (PlatformDeclarations.h) declare every value
// and operation that the test programs use: nothing to add.
#pragma once

#include "PlatformDeclarations.h"
