/*
 * Hands fuzzer input to the shared helper with 3DS functions.
 */
#include "formats/object_3ds.h"
#include "fuzz_reader_common.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzz_one_object_file(data, size, count_3ds_objects, load_3ds_objects);
}
