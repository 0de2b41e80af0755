#!/bin/sh
# Fails when one of the given programs loads Qt Widgets or Qt Print Support
# (directly or through another library): the command-line tools run without
# widgets.
# Usage: check_tool_links.sh PROGRAM...
status=0
for program in "$@"; do
    if [ ! -x "$program" ]; then
        echo "$program: not built"
        status=1
        continue
    fi
    if ! libraries=$(ldd "$program"); then
        echo "$program: ldd failed"
        status=1
        continue
    fi
    bad=$(printf '%s\n' "$libraries" | grep -E 'libQt6(Widgets|PrintSupport)\.so' || true)
    if [ -n "$bad" ]; then
        echo "$program loads widget libraries:"
        printf '%s\n' "$bad"
        status=1
    else
        echo "$program: no widget libraries"
    fi
done
exit $status
