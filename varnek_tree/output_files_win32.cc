/*
 * Gives files an identity, makes folders and replaces whole files through the Windows API. A write
 * fills a temporary file beside the target, closes it and moves it over the old one, so a failure
 * before the move leaves the target untouched. Errors come back as the system's own text.
 */
#include <windows.h>

#include <algorithm>
#include <atomic>

#include "varnek_tree/output_files.h"

namespace varnek::cli {
namespace {

std::atomic<unsigned> temporaryCount{0};

// Cuts line ends and full stops off the system's text so that it fits inside a longer message.
// When no text is found the length is 0 and the number is given instead, as in "error 5".
std::string systemMessage(DWORD error) {
  char text[256];
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                      text, sizeof text, nullptr);
  std::string message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
    message.pop_back();
  }
  return message.empty() ? "error " + std::to_string(error) : message;
}

}  // namespace

FileIdentity identityOf(const std::string& path) {
  FileIdentity identity;
  // Backup semantics open folders too; no access is asked, only the
  // file's information.
  HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return identity;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(handle, &info)) {
    identity.exists = true;
    identity.folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    identity.device = info.dwVolumeSerialNumber;
    // The index comes in two 32-bit halves: high 1 and low 2 give 4294967298. The high half is
    // widened before the shift, since a 32-bit value cannot be shifted by 32.
    identity.file = static_cast<uint64_t>(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  }
  CloseHandle(handle);
  return identity;
}

bool makeFolder(const std::string& path, std::string* why) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return true;
  // Read at once, before the calls in identityOf can replace the thread's last error.
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) {
    if (identityOf(path).folder) return true;
    *why = "not a folder";
    return false;
  }
  *why = systemMessage(error);
  return false;
}

bool writeFileReplacing(const std::string& path, std::string_view data, std::string* why) {
  const size_t slash = path.find_last_of("\\/");
  // Either separator ends the folder part. In "out/a.html" the slash is at 3 and the base at 4, so
  // the temporary name starts "out/.a.html.tmp"; a bare name has its base at 0.
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  std::string temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = path.substr(0, base) + "." + path.substr(base) + ".tmp" + std::to_string(GetCurrentProcessId()) +
                "-" + std::to_string(temporaryCount.fetch_add(1));
    // CREATE_NEW fails when the name is taken, and only that failure leads to another attempt. The
    // share mode of 0 keeps others from opening the file while it is written.
    handle = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (handle == INVALID_HANDLE_VALUE) {
    *why = systemMessage(GetLastError());
    return false;
  }
  size_t done = 0;
  DWORD error = 0;
  while (done < data.size()) {
    // WriteFile counts in 32 bits, so a piece is held to 1 GiB: 2.5 GiB goes out in three calls
    // when each is written in full.
    const DWORD wanted = static_cast<DWORD>(std::min<size_t>(data.size() - done, 0x40000000u));
    DWORD wrote = 0;
    if (!WriteFile(handle, data.data() + done, wanted, &wrote, nullptr) || wrote == 0) {
      error = GetLastError();
      // A write of no bytes can leave the last error at 0, which the steps below would take for
      // success.
      if (error == 0) error = ERROR_WRITE_FAULT;
      break;
    }
    done += wrote;
  }
  // The handle has to be closed before the move, because it shares the file with nobody. An
  // earlier write error is kept over one from closing.
  if (!CloseHandle(handle) && error == 0) error = GetLastError();
  if (error == 0 && !MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) error = GetLastError();
  if (error != 0) {
    DeleteFileA(temporary.c_str());
    *why = systemMessage(error);
    return false;
  }
  return true;
}

}  // namespace varnek::cli
