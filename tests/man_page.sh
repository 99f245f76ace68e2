#!/bin/sh
# Renders the manual page with every warning turned on; any warning fails.
# Exit 77 (skipped) when neither groff nor mandoc is installed.
page=$1
if command -v groff >/dev/null 2>&1; then
  warnings=$(groff -man -ww -z "$page" 2>&1) || { echo "$warnings"; exit 1; }
elif command -v mandoc >/dev/null 2>&1; then
  warnings=$(mandoc -T lint -W warning "$page" 2>&1) || { echo "$warnings"; exit 1; }
else
  echo "neither groff nor mandoc is installed: the manual page is not checked"
  exit 77
fi
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
echo "$page renders without warnings"
