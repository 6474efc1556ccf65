// The C runtime opens the standard output in text mode, which writes CR LF for every LF.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "standard_output.h"

namespace pack {

void makeStandardOutputBinary() {
    std::fflush(stdout);
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace pack
