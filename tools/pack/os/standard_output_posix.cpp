// POSIX streams carry bytes as they are.
#include "standard_output.h"

namespace pack {

void makeStandardOutputBinary() {}

}  // namespace pack
