// The fuzz input as a file: the readers open paths, so each input is
// written to a memory file, which a symbolic link in this process's own
// temporary folder names.
#ifndef VARNEK_FUZZ_INPUT_FILE_H
#define VARNEK_FUZZ_INPUT_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace varnek::fuzz {

/// Makes the folder (under TMPDIR, named after `tag`) and the input file in
/// it, once, from LLVMFuzzerInitialize; both go at exit, with any file
/// named by keepInFolder.  Aborts when the system refuses.
void makeInputFile(const char* tag);

/// The input file's path, and its folder.
const std::string& inputFilePath();
const std::string& inputFolder();

/// Another file of the folder, removed at exit too: folder + "/" + name.
std::string keepInFolder(const std::string& name);

/// Makes `data` the input file's whole content.
void setInputFile(const uint8_t* data, size_t size);

}  // namespace varnek::fuzz

#endif
