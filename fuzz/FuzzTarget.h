#pragma once

#include <cstddef>
#include <cstdint>

// The entry of every fuzz target: one input, handled without a fault. The
// same function serves libFuzzer (fuzz_<name>) and the seed runner
// (tst_fuzz_<name>); a QApplication exists before the first call.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
