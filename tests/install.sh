#!/bin/sh
# Installs the build in $1 under a temporary prefix with `cmake` ($2) and
# checks that the program and its manual page land where users look for them.
build=$1
cmake=${2:-cmake}
prefix=$(mktemp -d) || exit 1
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || exit 1
status=0
for f in bin/catlog share/man/man1/catlog.1; do
  if [ ! -f "$prefix/$f" ]; then
    echo "not installed: $f"
    status=1
  fi
done
[ -x "$prefix/bin/catlog" ] && "$prefix/bin/catlog" --version || status=1
exit $status
