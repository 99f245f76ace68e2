#!/bin/bash
# Runs the commands of every README block marked "<!-- README test -->", as
# written, in a temporary copy of examples/ with the built program as
# build/catlog. Usage: readme.sh SOURCE_DIR CATLOG_BINARY
source_dir=$1
catlog=$2
copy=$(mktemp -d) || exit 1
trap 'rm -rf "$copy"' EXIT
cp -R "$source_dir/examples" "$copy/" && mkdir "$copy/build" && ln -s "$catlog" "$copy/build/catlog" ||
  exit 1

# One block per line of output, its commands separated by NUL-free "\n".
blocks=$(awk '
  /^<!-- README test -->$/ { marked = 1; next }
  marked && /^```/ { if (inside) { inside = 0; marked = 0; print "--- end" } else inside = 1; next }
  inside { print }
' "$source_dir/README.md")
if [ -z "$blocks" ]; then
  echo "no block in README.md is marked for this test"
  exit 1
fi

status=0
ran=0
while IFS= read -r -d '' block; do
  # Each block starts in the copy; a failing command anywhere fails the test.
  (
    cd "$copy" || exit 1
    while IFS= read -r command; do
      [ -z "$command" ] && continue
      echo "\$ $command"
      eval "$command" || { echo "failed ($?): $command"; exit 1; }
    done <<<"$block"
  ) || status=1
  ran=$((ran + 1))
done < <(printf '%s\n' "$blocks" | awk '/^--- end$/ { printf "%c", 0; next } { print }')
echo "$ran README block(s) run"
exit $status
