/*
 * Opens the files of one specification token by token and words the message for the first one that
 * will not open. openWadSet fills the caller's set as it goes and empties it again on failure, so
 * the caller gets either the whole set or nothing. It calls openError just for a file whose status
 * is not Ok.
 */
#include "tree/wad_set.h"

#include <cerrno>
#include <utility>

namespace varnek::tree {
namespace {

std::string openError(const std::string& name, const WadFile& wad) {
  const std::string quoted = "'" + name + "'";
  // Out of descriptors, the file itself may be fine: say so, not "no access".
  if (wad.openError == EMFILE || wad.openError == ENFILE) {
    return "cannot open " + quoted + ": too many open files";
  }
  switch (wad.status) {
    case OpenStatus::Missing: return "cannot open " + quoted + ": no such file";
    case OpenStatus::NoReadAccess: return "cannot open " + quoted + ": no read access";
    case OpenStatus::NotARegularFile: return "cannot open " + quoted + ": not a regular file";
    case OpenStatus::NotAWad: return quoted + " is not a WAD file";
    case OpenStatus::SeekFailed:
    case OpenStatus::ReadFailed:
      return quoted + " is damaged: its directory lies outside the file";
    case OpenStatus::Ok: break;
  }
  return "cannot open " + quoted;
}

}  // namespace

bool openWadSet(std::string_view spec, PathSyntax syntax, WadSet* set, std::string* error) {
  set->wads.clear();
  set->displayName.clear();
  bool ok = true;
  forEachToken(spec, '+', [&](std::string_view token) {
    // Returning from the lambda ends one token only, so after a failure this skips the later names
    // and keeps the first error.
    if (!ok) return;
    std::string name = withDefaultExtension(token, syntax);
    auto wad = std::make_unique<WadFile>(name);
    if (wad->status != OpenStatus::Ok) {
      *error = openError(name, *wad);
      ok = false;
      return;
    }
    if (!set->displayName.empty()) set->displayName += '+';
    set->displayName += baseName(name, syntax);
    set->wads.push_back(std::move(wad));
  });
  // Reached with ok still true when the specification held no name, as with "+++".
  if (ok && set->wads.empty()) {
    *error = "no WAD file named in '" + std::string(spec) + "'";
    ok = false;
  }
  if (!ok) {
    set->wads.clear();
    set->displayName.clear();
  }
  return ok;
}

}  // namespace varnek::tree
