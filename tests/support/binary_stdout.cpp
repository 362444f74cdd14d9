// Windows test programs write standard output in binary mode: ctest reads their test
// listing, and a text-mode CR before every line break would end up in the test names.

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace {
[[maybe_unused]] const int binary_stdout = _setmode(_fileno(stdout), _O_BINARY);
} // namespace
