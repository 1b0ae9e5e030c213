#!/usr/bin/env bash
# Finishes the installer that wixl made from cmake/Mitsuketarou.wxs, with msitools' msibuild:
#   - the database's code page 932, and the names users see in Japanese: the product (as the
#     Settings app and Programs and Features list it) and the Start menu folder with its entries
#     ミツケタロウ and データを更新 (wixl 0.101 writes no Japanese into the tables);
#   - BankData.csv never overwritten once it is there, so that an upgrade or a repair keeps the
#     data a refresh wrote (wixl knows no NeverOverwrite);
#   - an upgrade installs the new version before it removes the old one (after InstallExecute),
#     so the files both versions share, BankData.csv among them, stay where they are;
#   - the summary's template in Japanese (1041) for x64.
# The summary's texts stay ASCII: msitools writes them as UTF-8 under the summary's code page
# 932, which Windows would show garbled.
# Usage: msi-tables.sh PACKAGE.msi
set -euo pipefail
msi=$1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '\r\n\r\n932\t_ForceCodepage\r\n' >"$work/_ForceCodepage.idt"
msibuild "$msi" -i "$work/_ForceCodepage.idt"
# msidbComponentAttributes64bit (256) and msidbComponentAttributesNeverOverwrite (128).
msibuild "$msi" -q "UPDATE Property SET Value = 'ミツケタロウ' WHERE Property = 'ProductName'"
msibuild "$msi" -q "UPDATE Directory SET DefaultDir = 'MITSUK~1|ミツケタロウ' WHERE Directory = 'MenuFolder'"
msibuild "$msi" -q "UPDATE Shortcut SET Name = 'MITSUK~1|ミツケタロウ' WHERE Shortcut = 'WindowShortcut'"
msibuild "$msi" -q "UPDATE Shortcut SET Name = 'DATA~1|データを更新' WHERE Shortcut = 'RefreshShortcut'"
msibuild "$msi" -q "UPDATE Component SET Attributes = 384 WHERE Component = 'Directory'"
msibuild "$msi" -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('InstallExecute', 6500)"
msibuild "$msi" -q "UPDATE InstallExecuteSequence SET Sequence = 6501 WHERE Action = 'RemoveExistingProducts'"
summary=$(msiinfo suminfo "$msi")
field() { sed -n "s/^$1: //p" <<<"$summary"; }
msibuild "$msi" -s "$(field Subject)" "$(field Author)" "x64;1041" "$(field 'Revision number (UUID)')"

# What the tables now say, read back.
names=$(msiinfo export "$msi" Property | sed -n 's/^ProductName\t\(.*\)\r$/\1/p')
[ "$names" = ミツケタロウ ] || { echo "msi-tables.sh: the product name did not keep its Japanese" >&2; exit 1; }
[ "$(msiinfo export "$msi" _ForceCodepage | sed -n 3p | cut -f1)" = 932 ] ||
    { echo "msi-tables.sh: the code page is not 932" >&2; exit 1; }
