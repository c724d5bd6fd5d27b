#!/usr/bin/env bash
# Installs the build into a temporary prefix and uses the installed copy as a user
# would: the file list, ravelin-extract --version, and the program started by its
# desktop entry's command under a virtual display, found by its window title and
# ended with Ctrl+X.
#   install-test.sh BUILD_DIR VERSION HAVE_HELP HAVE_ICONS HAVE_EXTRACT "EXTRACT_MODULES"
set -euo pipefail
build_dir=$1 version=$2 have_help=$3 have_icons=$4 have_extract=$5
IFS=';' read -r -a modules <<<"${6:-}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "cmake --install"; }

# The exact file list: a missing file is a broken install, an unexpected one is
# something the package should not ship.
expected=(bin/ravelin lib/ravelin/ravelin share/applications/ravelin.desktop share/doc/ravelin/copyright)
[ "$have_help" = ON ] && expected+=(lib/ravelin/Help.chm)
if [ "$have_icons" = ON ]; then
  for size in 16 22 24 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x${size}/apps/ravelin.png"); done
  expected+=(share/icons/hicolor/scalable/apps/ravelin.svg)
fi
[ "$have_extract" = ON ] && expected+=(bin/ravelin-extract share/man/man1/ravelin-extract.1.gz)
for m in "${modules[@]}"; do expected+=("lib/ravelin/$m.so"); done
diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | sort) ||
  fail "installed files differ from the expected list (< expected, > installed)"

grep -q '^License: GPL-3.0-or-later' "$prefix/share/doc/ravelin/copyright" || fail "copyright file without the licence"

# bin/ravelin leads to the program in its private folder, where the help lies.
[ "$(readlink -f "$prefix/bin/ravelin")" = "$(readlink -f "$prefix/lib/ravelin/ravelin")" ] ||
  fail "bin/ravelin does not lead to lib/ravelin/ravelin"
for size in 16 256; do
  [ "$have_icons" = ON ] || break
  file=$prefix/share/icons/hicolor/${size}x${size}/apps/ravelin.png
  [ "$(head -c 8 "$file" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$file is not a PNG"
done

if [ "$have_extract" = ON ]; then
  out=$("$prefix/bin/ravelin-extract" --version) || fail "ravelin-extract --version exited with $?"
  [[ "$out" == *"$version"* ]] || fail "ravelin-extract --version printed '$out', not the version $version"
  gzip -t "$prefix/share/man/man1/ravelin-extract.1.gz" || fail "man page is not gzip"
  # The installed tool finds its modules in the private folder.
  for m in "${modules[@]}"; do
    case $m in
    ravelin-extract-archives)
      printf 'to a@gz.example\n' | gzip >"$work/a.txt.gz"
      out=$("$prefix/bin/ravelin-extract" "$work/a.txt.gz") || fail "ravelin-extract on a .gz exited with $?"
      [ "$out" = a@gz.example ] || fail "ravelin-extract read '$out' from a .gz" ;;
    ravelin-extract-mail)
      printf 'From: x@mail.example\r\nSubject: s\r\nContent-Transfer-Encoding: base64\r\n\r\n%s\r\n' \
        "$(printf 'b@mail.example' | base64)" >"$work/m.eml"
      out=$("$prefix/bin/ravelin-extract" "$work/m.eml" | tr '\n' ' ') || fail "ravelin-extract on a .eml exited with $?"
      [ "$out" = "x@mail.example b@mail.example " ] || fail "ravelin-extract read '$out' from a .eml" ;;
    ravelin-extract-rtf)
      printf '{\\rtf1\\ansi c@rt\\u102?.example}' >"$work/r.rtf"
      out=$("$prefix/bin/ravelin-extract" "$work/r.rtf") || fail "ravelin-extract on a .rtf exited with $?"
      [ "$out" = c@rtf.example ] || fail "ravelin-extract read '$out' from a .rtf" ;;
    ravelin-extract-pdf)
      seeds=$(cd "$(dirname "$0")/../../../fuzz/corpus" && pwd)
      out=$("$prefix/bin/ravelin-extract" "$seeds/fuzz_pdf/links.pdf" | tr '\n' ' ') || fail "ravelin-extract on a .pdf exited with $?"
      [ "$out" = "us@example.org hyphen@split.example link@seed.example title@seed.example " ] ||
        fail "ravelin-extract read '$out' from a .pdf" ;;
    ravelin-extract-ole2)
      seeds=$(cd "$(dirname "$0")/../../../fuzz/corpus" && pwd)
      tail -c +2 "$seeds/fuzz_ole2/word.doc" >"$work/w.doc" # the fuzz seed's first byte chooses its walk
      out=$("$prefix/bin/ravelin-extract" "$work/w.doc") || fail "ravelin-extract on a .doc exited with $?"
      [ "$out" = word.seed@doc.example ] || fail "ravelin-extract read '$out' from a .doc" ;;
    ravelin-extract-pst)
      seeds=$(cd "$(dirname "$0")/../../../fuzz/corpus" && pwd)
      cp "$seeds/fuzz_pst/contacts.pst" "$work/c.pst"
      truncate -s 271360 "$work/c.pst" # the seed's empty tail, cut off
      out=$("$prefix/bin/ravelin-extract" -u "$work/c.pst" | tr '\n' ' ') || fail "ravelin-extract on a .pst exited with $?"
      [ "$out" = "XMAILUSER@XMAILSERVER.TEST test@example.com " ] || fail "ravelin-extract read '$out' from a .pst" ;;
    *) fail "unknown module $m" ;;
    esac
  done
fi

desktop=$prefix/share/applications/ravelin.desktop
grep -qx 'Name=Ravelin' "$desktop" || fail "desktop entry has no Name=Ravelin"
grep -qx 'Categories=Network;Utility;' "$desktop" || fail "desktop entry categories"
grep -qx 'MimeType=text/plain;text/html;application/rtf;text/xml;' "$desktop" || fail "desktop entry MIME types"
exec_line=$(sed -n 's/^Exec=//p' "$desktop")
command=${exec_line%% *}
[ "$command" = ravelin ] || fail "desktop entry runs '$command'"

# A fresh user: settings and runtime files go to the temporary folder.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export PATH=$prefix/bin:$PATH QT_QPA_PLATFORM=xcb
unset QT_LOGGING_RULES

cat >"$work/session.sh" <<'SESSION'
#!/usr/bin/env bash
# Runs inside the virtual display.
set -u
"$1" >"$2" 2>&1 &
pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Ravelin$' | head -n 1)
if [ -z "$window" ]; then
  echo "no window titled Ravelin appeared" >&2
  kill "$pid" 2>/dev/null
  exit 1
fi
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+x
for _ in $(seq 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "Ctrl+X did not end the program" >&2
  kill "$pid"
  exit 1
fi
wait "$pid"
SESSION
status=0
xvfb-run -a bash "$work/session.sh" "$command" "$work/program.log" || status=$?
if [ "$status" -ne 0 ]; then
  cat "$work/program.log" >&2
  fail "the installed program did not start and end as expected (exit $status)"
fi

# Leaving through "Выйти" keeps no settings.
leftover=$(find "$prefix" "$XDG_CONFIG_HOME" -name settings.ini)
[ -z "$leftover" ] || fail "Ctrl+X wrote settings: $leftover"
echo "install test passed"
