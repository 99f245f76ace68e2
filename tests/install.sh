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
# The README's promise: with the prefix's bin on PATH, man finds the page
# (man-db looks in share/man beside every bin folder on PATH).
if command -v man >/dev/null 2>&1 && command -v manpath >/dev/null 2>&1; then
  page=$(env -u MANPATH PATH="$prefix/bin:$PATH" man -w catlog 2>&1)
  if [ "$page" != "$prefix/share/man/man1/catlog.1" ]; then
    echo "man -w catlog with $prefix/bin on PATH: $page"
    status=1
  fi
else
  echo "man-db is not installed: whether man finds the page is not checked"
fi
exit $status
