// The packer's standard output as a byte stream.
#pragma once

namespace pack {

// Writes to the standard output go out byte for byte: no CR is added before a line feed.
void makeStandardOutputBinary();

}  // namespace pack
