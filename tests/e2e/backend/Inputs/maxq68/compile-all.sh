#!/bin/sh
# Compiles each program given after "--" with the compiler and options given
# before it, each in a fresh directory, and prints one line per program: the
# exit code, whether the object was written and whether any diagnostic came.
compiler=$1; shift
options=
while [ "$1" != "--" ]; do options="$options $1"; shift; done
shift
for source in "$@"; do
  name=$(basename "$source" .c)
  rm -rf "$name.d" && mkdir "$name.d"
  (cd "$name.d" && "$compiler" --silent $options "$source" > out 2>&1; echo "$?" > rc)
  object=no; [ -s "$name.d/$name.r66" ] && object=yes
  diagnostics=none
  grep -Eq 'Error|Warning|[Ii]nternal|[Ff]atal' "$name.d/out" && diagnostics=some
  echo "$name exit=$(cat "$name.d/rc") object=$object diagnostics=$diagnostics"
done
