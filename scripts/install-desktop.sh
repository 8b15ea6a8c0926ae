#!/usr/bin/env bash
# Registers the built app with the desktop for this user: the menu entry that opens porchlight://
# links, a copy in autostart that starts it hidden at login (doorbells ring with no window open),
# and the icon. Usage: scripts/install-desktop.sh <path of the porchlight program>
set -eu
program=$(realpath "${1:?usage: $0 <porchlight program>}")
[ -x "$program" ] || { echo "install-desktop: $program is not a program"; exit 1; }
here=$(cd "$(dirname "$0")/.." && pwd)
data=${XDG_DATA_HOME:-$HOME/.local/share}
config=${XDG_CONFIG_HOME:-$HOME/.config}
mkdir -p "$data/applications" "$config/autostart" "$data/icons/hicolor/scalable/apps"
# Exec names the program by its full path, quoted as entries want it: the build folder is on no
# one's PATH.
escaped=$(printf '%s' "$program" | sed 's/[\\"`$]/\\&/g; s/\\/\\\\/g; s/%/%%/g')
install_entry() {
  while IFS= read -r line; do
    case $line in Exec=porchlight*) line="Exec=\"$escaped\"${line#Exec=porchlight}" ;; esac
    printf '%s\n' "$line"
  done <"$1" >"$2.tmp"
  mv "$2.tmp" "$2"
}
install_entry "$here/resources/porchlight.desktop" "$data/applications/porchlight.desktop"
install_entry "$here/resources/porchlight-autostart.desktop" "$config/autostart/porchlight.desktop"
cp "$here/resources/images/loginLogo.svg" "$data/icons/hicolor/scalable/apps/porchlight.svg"
if command -v update-desktop-database >/dev/null; then
  update-desktop-database "$data/applications" || true
fi
if command -v xdg-mime >/dev/null; then
  xdg-mime default porchlight.desktop x-scheme-handler/porchlight || true
fi
echo "installed: $data/applications/porchlight.desktop, $config/autostart/porchlight.desktop"
