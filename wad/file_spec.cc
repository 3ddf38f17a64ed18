#include "wad/file_spec.h"

namespace varnek {

namespace {

bool isSeparator(char c, PathSyntax syntax) {
  return c == '\\' || (syntax == PathSyntax::Posix && c == '/');
}

void reportUnopened(const WadFile& wad, Output& output) {
  const char* name = wad.path.c_str();
  switch (wad.status) {
    case OpenStatus::NoReadAccess:
      output.print(Stream::Err, "Can't open the file %s for read access\n", name);
      break;
    case OpenStatus::NotAWad:
      output.print(Stream::Err, "%s is not a valid WAD file\n", name);
      break;
    case OpenStatus::Missing:
      output.print(Stream::Err, "The file %s does not exist\n", name);
      break;
    default:
      output.print(Stream::Err, "** Unexpected Error opening %s **\n", name);
      break;
  }
}

// The refusal names the stack's game, not the refused WAD's.
void reportRefused(const WadFile& wad, GameStyle stackStyle, Output& output) {
  const char* name = wad.path.c_str();
  const char* game = "<Unknown>";
  switch (stackStyle) {
    case GameStyle::Unknown:
      output.print(Stream::Err, "ERROR: %s is not the same type.\n", name);
      return;
    case GameStyle::Doom:
      game = "DOOM";
      break;
    case GameStyle::Doom2:
      game = "DOOM2";
      break;
    case GameStyle::Heretic:
      game = "Heretic";
      break;
    case GameStyle::Hexen:
      game = "Hexen";
      break;
  }
  output.print(Stream::Err, "ERROR: %s is not a %s PWAD.\n", name, game);
}

}  // namespace

std::string withDefaultExtension(std::string_view name, PathSyntax syntax) {
  std::string result(name);
  size_t dot = name.rfind('.');
  bool hasExtension = dot != std::string_view::npos;
  for (size_t i = hasExtension ? dot + 1 : name.size(); i < name.size(); ++i) {
    if (isSeparator(name[i], syntax)) hasExtension = false;
  }
  if (!hasExtension) result += ".wad";
  return result;
}

std::string_view baseName(std::string_view name, PathSyntax syntax) {
  for (size_t i = name.size(); i > 0; --i) {
    if (isSeparator(name[i - 1], syntax)) return name.substr(i);
  }
  return name;
}

namespace {

std::unique_ptr<WadStack> openInto(std::unique_ptr<WadStack> stack, const char* files,
                                   std::string* displayName, Output& output, PathSyntax syntax) {
  displayName->clear();
  if (files == nullptr) return stack;

  int refused = 0;
  forEachToken(files, '+', [&](std::string_view part) {
    std::string fileName = withDefaultExtension(part, syntax);
    WadStack& into = *stack;
    auto wad = std::make_unique<WadFile>(
        fileName, output, [&into](uint32_t lumpCount) { return into.directoryRoom(lumpCount); });
    if (wad->status != OpenStatus::Ok) {
      reportUnopened(*wad, output);
      return;
    }
    // Announced before the type check, also for a WAD that is then refused.
    if (stack->wadCount() > 0) {
      output.print(Stream::Console, "Merging: %s with %s\r\n", fileName.c_str(),
                   displayName->c_str());
    }
    if (stack->add(wad)) {
      if (!displayName->empty()) *displayName += '+';
      *displayName += baseName(fileName, syntax);
      return;
    }
    ++refused;
    reportRefused(*wad, stack->style, output);
  });
  if (stack->wadCount() > 1) output.write(Stream::Console, "\r\n", 2);
  if (refused != 0) output.write(Stream::Err, "\n", 1);
  return stack;
}

}  // namespace

std::unique_ptr<WadStack> openFileSpec(const char* files, std::string* displayName,
                                       Output& output, PathSyntax syntax) {
  return openInto(std::make_unique<WadStack>(), files, displayName, output, syntax);
}

std::unique_ptr<WadStack> openFileSpec(const char* files, std::string* displayName,
                                       Output& output, PathSyntax syntax, StackArena& arena) {
  arena.clear();
  return openInto(std::make_unique<WadStack>(arena), files, displayName, output, syntax);
}

}  // namespace varnek
