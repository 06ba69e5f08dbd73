#!/bin/sh
# Compiles one source into one object, like
#   YEMMAXQ OPTION... SOURCE -o OBJECT > LOG 2>&1
# and exits with the compiler's status. The simulator's runtime libraries are
# compiled the same way by many tests: with YEM_OBJECT_CACHE naming a
# directory (lit.local.cfg sets one per run), an object already made there by
# the same compiler binary from the same source, the same files beside it and
# in its -I directories, and the same options is copied instead of compiled
# again. The compiler writes the same bytes for the same input and options, so
# the copy is the object the compile would make.
#   compile-cached.sh YEMMAXQ OBJECT LOG SOURCE OPTION...
yemmaxq=$1 object=$2 log=$3 source=$4
shift 4
if [ -z "$YEM_OBJECT_CACHE" ]; then
    exec "$yemmaxq" "$@" "$source" -o "$object" > "$log" 2>&1
fi
# The key: the compiler binary (path, size, modification time, inode), the options
# and the contents of the source's directory and of each -I directory.
dirs=$(dirname "$source")
next=
for option in "$@"; do
    [ -n "$next" ] && dirs="$dirs $option"
    next=
    case "$option" in -I) next=1 ;; -I*) dirs="$dirs ${option#-I}" ;; esac
done
key=$( {
    stat -L -c '%n %s %Y %i' "$yemmaxq"
    echo "$*"
    basename "$source"
    for dir in $dirs; do
        find "$dir" -maxdepth 1 -type f | sort | xargs md5sum
    done
} | md5sum | cut -c1-32)
cached=$YEM_OBJECT_CACHE/$key.r66
if [ -f "$cached" ]; then
    cp "$cached" "$object"
    : > "$log"
    exit 0
fi
"$yemmaxq" "$@" "$source" -o "$object" > "$log" 2>&1 || exit $?
# Another test may make the same object at the same time: each writes its own
# file and renames it, so the cache never holds half an object.
mkdir -p "$YEM_OBJECT_CACHE"
cp "$object" "$cached.$$" && mv -f "$cached.$$" "$cached"
exit 0
