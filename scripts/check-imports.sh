#!/usr/bin/env bash
# Checks the import tables of the 32-bit build's programs and DLLs; the i686
# build runs it as its last step (cmake/OvelRuntime.cmake), by hand:
#   scripts/check-imports.sh build/i686
# Every module in the build's folders (less CMakeFiles and the Wine prefixes
# in wine/) must
# - import the frame registration of the shared unwinder (__register_frame_info
#   from libgcc_s_dw2-1.dll): a module that does not has an unwinder of its own,
#   and an exception thrown through its frames from another module, or from its
#   frames into another's, ends the process;
# - find every DLL it imports beside it, unless Windows has it (a DLL that
#   Wine provides counts as one, and so does an API set, api-ms-win-*). In a
#   build without the stand-ins (OVEL_BUILD_STANDINS=OFF) an outside library
#   that the suite links through a .def in common/include/ovel/ counts as
#   beside it too: the machine has it there, and that build has no stand-in.
# The modules that throw and catch across modules, and the programs that run
# from folders other than the suite's, must be there, so that the check never
# passes on a folder that holds none of them. Prints each fault; exits 1 on any.
set -euo pipefail
build=${1:?usage: check-imports.sh <i686 build folder>}
build=${build%/}
objdump=${OVEL_OBJDUMP:-i686-w64-mingw32-objdump}
unwinder=libgcc_s_dw2-1.dll
# The shared unwinder and the DLL it imports: staged, not built here.
runtime=" $unwinder libwinpthread-1.dll "
required=(bin/OvelSettingsBase.dll bin/OvelSettingsCmd.dll bin/OvelSettingsCmdServer.exe
          bin/OvelSettingsAPI.dll bin/OvelSettings.exe bin/TouchPad/x86/PadToggle.exe TouchCtl.exe)

# Outside libraries the suite links, for a build without their stand-ins.
declare -A outside=()
if grep -qx 'OVEL_BUILD_STANDINS:BOOL=OFF' "$build/CMakeCache.txt" 2>/dev/null; then
  root=$(cd "$(dirname "$0")/.." && pwd)
  while read -r _ name; do outside[${name,,}]=1; done < <(grep -h '^LIBRARY ' "$root"/common/include/ovel/*/*.def)
fi

faults=0
fault() { echo "check-imports: $*" >&2; faults=$((faults + 1)); }

# The DLLs Windows provides: Wine's own (the same names for both bitnesses).
declare -A windows=()
for dir in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib64/wine/x86_64-windows \
           /usr/lib/wine/x86_64-windows /usr/lib/i386-linux-gnu/wine/i386-windows; do
  [ -d "$dir" ] || continue
  while IFS= read -r name; do windows[${name,,}]=1; done < <(ls "$dir")
done
# Debian puts its MinGW build of zlib there for Wine's own use; Windows has none.
unset 'windows[zlib1.dll]'
[ ${#windows[@]} -gt 100 ] || { echo "check-imports: Wine's DLL folder not found: cannot tell Windows' DLLs" >&2; exit 1; }

# Lower-case paths of the files in the folders seen so far: "<folder>/<name>".
declare -A beside=() listed=()
list_folder() {
  [ -z "${listed[$1]+set}" ] || return 0
  listed[$1]=1
  local name
  while IFS= read -r name; do beside[$1/${name,,}]=1; done < <(ls "$1")
}

# "format <name>", then "dll <name>" for each imported DLL and
# "fn <dll> <function>" for each function imported by name.
imports() {
  "$objdump" -p "$1" | awk '
    / file format / { print "format", $NF }
    /^\tDLL Name: / { dll = tolower($3); print "dll", dll; next }
    /^$/ { dll = "" }
    dll != "" && /^\t[0-9a-f]+\t +[0-9]+ +[^ ]+$/ { print "fn", dll, $3 }'
}

checked=0
while IFS= read -r -d '' module; do
  # Pictures are staged under DLL names too.
  [ "$(head -c 2 "$module")" = MZ ] || continue
  rel=${module#"$build"/}
  dir=$(dirname "$module")
  name=$(basename "$module")
  if ! table=$(imports "$module"); then fault "$rel: objdump cannot read it"; continue; fi
  format=$(awk '$1 == "format" { print $2 }' <<<"$table")
  [ "$format" = pei-i386 ] || fault "$rel: not a 32-bit module (format ${format:-unknown})"
  if [[ "$runtime" != *" ${name,,} "* ]]; then
    checked=$((checked + 1))
    grep -qx "fn $unwinder __register_frame_info" <<<"$table" ||
      fault "$rel: unwinds with a copy of its own (no __register_frame_info from $unwinder)"
  fi
  list_folder "$dir"
  while read -r dll; do
    [ -n "${windows[$dll]+set}" ] && continue
    [[ "$dll" == api-ms-win-* || "$dll" == ext-ms-win-* ]] && continue
    [ -n "${outside[$dll]+set}" ] && continue
    [ -n "${beside[$dir/$dll]+set}" ] || fault "$rel imports $dll, which is neither beside it nor a Windows DLL"
  done < <(awk '$1 == "dll" { print $2 }' <<<"$table")
done < <(find "$build" \( -name CMakeFiles -o -path "$build/wine" \) -prune -o \
              -type f \( -iname '*.exe' -o -iname '*.dll' \) -print0 | sort -z)

for rel in "${required[@]}"; do
  [ -f "$build/$rel" ] || fault "$rel is missing"
done
if [ "$faults" -gt 0 ]; then
  echo "check-imports: $faults faults in the $checked modules of $build" >&2
  exit 1
fi
echo "check-imports: the $checked modules of $build share the unwinder $unwinder and find every DLL they import"
