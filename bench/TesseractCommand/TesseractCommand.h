#pragma once

// The benchmark's stand-in for the `tesseract` command: the same library calls the command makes with
// its defaults (engine mode from the language data, automatic page segmentation, the image file read
// by the library with its own resolution), in a module the benchmark opens after it has limited the
// library's OpenMP threads, as the command is run with OMP_THREAD_LIMIT=1.

extern "C" {
// Reads the image file `path` with `languages` ("chi_sim+eng") from `tessdataFolder` and returns the
// command's text output as a new UTF-8 string (free it with zavoBenchCommandFree), or null when the
// language data or the file cannot be read. The language data stays loaded between calls, as it would
// in a command that had already started.
using ZavoBenchCommandReadFunction = char* (*)(const char* tessdataFolder, const char* languages,
                                               const char* path);
using ZavoBenchCommandFreeFunction = void (*)(char* text);
}
