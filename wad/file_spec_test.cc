/*
 * Checks the two file-name helpers and the '+' splitter against literal expected results. Each
 * name is run under both path syntaxes, so a row shows side by side where '/' separates
 * directories and where it is an ordinary character. Nothing here opens a file or builds a stack.
 */
#include "wad/file_spec.h"

#include <gtest/gtest.h>

#include <vector>


namespace varnek {
namespace {


TEST(DefaultExtension, FollowsEachPlatformsSeparators) {
  struct Case {
    const char* name;
    const char* windows;
    const char* posix;
  };
  // "map." stays as it is because a bare final dot already counts as an extension. In "dir.x/map"
  // the '/' after the dot makes Posix add ".wad", while Windows sees no separator and takes
  // "x/map" for the extension.
  const Case cases[] = {
      {"doom2", "doom2.wad", "doom2.wad"},
      {"map.pk3", "map.pk3", "map.pk3"},
      {"map.", "map.", "map."},
      {"e:\\my.wads\\map01", "e:\\my.wads\\map01.wad", "e:\\my.wads\\map01.wad"},
      {"c:\\wads\\doom2.wad", "c:\\wads\\doom2.wad", "c:\\wads\\doom2.wad"},
      {"dir.x/map", "dir.x/map", "dir.x/map.wad"},
      {"maps.d/mymap", "maps.d/mymap", "maps.d/mymap.wad"},
      {"/home/me/.doom/map01", "/home/me/.doom/map01", "/home/me/.doom/map01.wad"},
      {"./mymap", "./mymap", "./mymap.wad"},
      {"../pw/map.wad", "../pw/map.wad", "../pw/map.wad"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withDefaultExtension(c.name, PathSyntax::Windows), c.windows) << c.name;
    EXPECT_EQ(withDefaultExtension(c.name, PathSyntax::Posix), c.posix) << c.name;
  }
}

TEST(BaseName, FollowsEachPlatformsSeparators) {
  struct Case {
    const char* name;
    const char* windows;
    const char* posix;
  };
  const Case cases[] = {
      {"doom2.wad", "doom2.wad", "doom2.wad"},
      {"c:\\wads\\doom2.wad", "doom2.wad", "doom2.wad"},
      {"..\\pw\\map.wad", "map.wad", "map.wad"},
      {"/usr/share/games/doom/freedoom2.wad", "/usr/share/games/doom/freedoom2.wad",
       "freedoom2.wad"},
      {"a/b\\c.wad", "c.wad", "c.wad"},
      {"a\\b/c.wad", "b/c.wad", "c.wad"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(baseName(c.name, PathSyntax::Windows), c.windows) << c.name;
    EXPECT_EQ(baseName(c.name, PathSyntax::Posix), c.posix) << c.name;
  }
}

TEST(ForEachToken, DropsEmptyParts) {
  auto split = [](const char* text) {
    std::vector<std::string> parts;
    forEachToken(text, '+', [&](std::string_view part) { parts.emplace_back(part); });
    return parts;
  };
  using Parts = std::vector<std::string>;
  EXPECT_EQ(split("a+b"), (Parts{"a", "b"}));
  // The first two finds end where they start, so nothing is visited until start is 2; "a" then
  // spans 2 to 3.
  EXPECT_EQ(split("++a++"), (Parts{"a"}));
  EXPECT_EQ(split("+MAP01++MAP02+"), (Parts{"MAP01", "MAP02"}));
  EXPECT_EQ(split(""), Parts{});
  EXPECT_EQ(split("+++"), Parts{});
}

}  // namespace
}  // namespace varnek
