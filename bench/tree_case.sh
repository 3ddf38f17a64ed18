# Sourced by the varnek-tree benchmarks that time whole runs on freedoom2.
#
#   tree_case NAME BUILD_DIR TOOL...
#
# Skips the case (exit 0, with a message naming NAME) unless the freedoom
# package (or $FREEDOOM_DIR/freedoom2.wad) and every TOOL are installed; builds varnek-tree in BUILD_DIR and
# sets $tree to it and $freedoom2 to the IWAD; makes a scratch folder,
# removed on exit, and enters it.
tree_case() {
  name=$1
  build=$2
  shift 2
  freedoom2=${FREEDOOM_DIR:-/usr/share/games/doom}/freedoom2.wad
  missing=
  [ -r "$freedoom2" ] || missing=" freedoom"
  for tool in "$@"; do
    command -v "$tool" > /dev/null || missing="$missing $tool"
  done
  if [ -n "$missing" ]; then
    echo "$name case skipped: needs the packages$missing"
    exit 0
  fi
  cmake --build "$build" --target varnek-tree > /dev/null 2>&1 || {
    echo "varnek-tree does not build in $build"
    exit 1
  }
  tree=$(cd "$build" && pwd)/varnek-tree
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT INT TERM
  cd "$work"
}
