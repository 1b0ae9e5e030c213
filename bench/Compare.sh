#!/usr/bin/env bash
# Times mitsuketarou-search against the standard tools on the same files and queries, in one run,
# with hyperfine, and prints the ratios. Output always goes to a pipe (never to /dev/null, where
# grep stops at the first hit).
#
#   bash bench/Compare.sh [BUILD_DIR]      (default: build)
#
# The files: the shipped directory (or MITSUKETAROU_BENCH_DATA), the same 100 times over, and one
# line with a 50 MB branch name for the worst case of the substring search.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
tool=$(realpath "$build/bin/mitsuketarou-search")
shipped=$(realpath "${MITSUKETAROU_BENCH_DATA:-data/BankData.csv}")
runs=${MITSUKETAROU_BENCH_RUNS:-10}
work=$(mktemp -d /tmp/mitsuketarou-compare-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The directory once, cut at a Ctrl-Z and ending in a line end, then 100 copies of it.
ctrl_z=$(LC_ALL=C grep -boa $'\x1A' "$shipped" | head -n 1 | cut -d: -f1 || true)
if [ -n "$ctrl_z" ]; then head -c "$ctrl_z" "$shipped" >"$work/once.csv"; else cp "$shipped" "$work/once.csv"; fi
last=$(tail -c 1 "$work/once.csv" | od -An -c | tr -d ' ')
if [ -s "$work/once.csv" ] && [ "$last" != '\n' ] && [ "$last" != '\r' ]; then printf '\r\n' >>"$work/once.csv"; fi
for _ in $(seq 100); do cat "$work/once.csv"; done >"$work/BankData100.csv"
{ printf '1,\xb1,1,'; head -c 50000000 /dev/zero | tr '\0' '\261'; printf '\r\n'; } >"$work/LongLine.csv"

export TOOL=$tool BIG=$work/BankData100.csv SHIPPED=$shipped LONG_LINE=$work/LongLine.csv
# ｼﾝｼﾞﾕｸ as typed (UTF-8) and as stored (CP932) for grep.
export NAME='ｼﾝｼﾞﾕｸ' NAME_SJIS=$'\xbc\xdd\xbc\xde\xd5\xb8'
# 39,999 ｱ and an ｲ: a near miss at every byte of the 50 MB field.
LONG_NAME="$(head -c 39999 /dev/zero | tr '\0' 'a' | sed 's/a/ｱ/g')ｲ"
export LONG_NAME
# shellcheck disable=SC2016
AWK_PROGRAM='{printf "%04d\t%s\t%03d\t%s\n",$1,$2,$3,$4}'
export AWK_PROGRAM

lines=$(wc -l <"$BIG")
echo "Files: $(stat -c %s "$SHIPPED") bytes shipped; $(stat -c %s "$BIG") bytes, $lines lines 100 times over"
echo "Machine: $(nproc) cores, $(LC_ALL=C lscpu | sed -n 's/^Model name: *//p' | head -n 1)"

# Mean seconds of the command at index (0-based) in a hyperfine CSV.
mean() { awk -F, -v row=$(($2 + 2)) 'NR == row { print $2 }' "$1"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
report() {  # label csv index_a index_b target
    local a b
    a=$(mean "$2" "$3")
    b=$(mean "$2" "$4")
    printf '  %-44s %6.1f ms / %6.1f ms = %sx   (target at most %s)\n' "$1" \
        "$(awk -v s="$a" 'BEGIN { print s * 1000 }')" "$(awk -v s="$b" 'BEGIN { print s * 1000 }')" \
        "$(ratio "$a" "$b")" "$5"
}
fine() { hyperfine --output=pipe --style basic "$@"; }

echo "== Selective branch name (ｼﾝｼﾞﾕｸ) on the 100-times file"
fine --warmup 2 --runs "$runs" --export-csv "$work/selective.csv" \
    -n tool '"$TOOL" --data "$BIG" --branch-name "$NAME"' \
    -n grep 'LC_ALL=C grep -F -c "$NAME_SJIS" "$BIG"' \
    -n wc 'wc -l "$BIG"'
# A written branch name and the kana one that finds the same branches, and a written bank and
# branch name (as on an invoice) against their kana.
export WRITTEN='霞ヶ関' KANA='ｶｽﾐｶﾞｾｷ'
export WRITTEN_BANK='三井住友銀行' WRITTEN_BRANCH='渋谷駅前支店' KANA_BANK='ﾐﾂｲｽﾐﾄﾓ' KANA_BRANCH='ｼﾌﾞﾔｴｷﾏｴ'
same_rows() {  # label, then the two commands' arguments separated by --
    local label=$1 a=() b=()
    shift
    while [ "$1" != -- ]; do a+=("$1"); shift; done
    shift
    b=("$@")
    if cmp -s <("$TOOL" --data "$BIG" "${a[@]}") <("$TOOL" --data "$BIG" "${b[@]}"); then
        echo "  $label: the same $("$TOOL" --data "$BIG" "${a[@]}" | wc -l) rows"
    else
        echo "  $label: the rows differ" >&2
        exit 1
    fi
}
echo "== Written names against kana names finding the same rows, 100-times file"
same_rows "霞ヶ関 / ｶｽﾐｶﾞｾｷ" --branch-name "$WRITTEN" -- --branch-name "$KANA"
same_rows "三井住友銀行 渋谷駅前支店 / ﾐﾂｲｽﾐﾄﾓ ｼﾌﾞﾔｴｷﾏｴ" --bank-name "$WRITTEN_BANK" \
    --branch-name "$WRITTEN_BRANCH" -- --bank-name "$KANA_BANK" --branch-name "$KANA_BRANCH"
fine --warmup 2 --runs "$runs" --export-csv "$work/written.csv" \
    -n written '"$TOOL" --data "$BIG" --branch-name "$WRITTEN"' \
    -n kana '"$TOOL" --data "$BIG" --branch-name "$KANA"' \
    -n 'written bank and branch' \
    '"$TOOL" --data "$BIG" --bank-name "$WRITTEN_BANK" --branch-name "$WRITTEN_BRANCH"' \
    -n 'kana bank and branch' '"$TOOL" --data "$BIG" --bank-name "$KANA_BANK" --branch-name "$KANA_BRANCH"'
# Latin letters read by their reading, against the kana that finds the same rows.
export LATIN='Tokyo' LATIN_KANA='ﾄｳｷﾖｳ'
echo "== Latin letters against kana finding the same rows, shipped and 100-times file"
same_rows "Tokyo / ﾄｳｷﾖｳ" --branch-name "$LATIN" -- --branch-name "$LATIN_KANA"
fine --warmup 2 --runs "$runs" --export-csv "$work/latin.csv" \
    -n 'latin, shipped' '"$TOOL" --data "$SHIPPED" --branch-name "$LATIN"' \
    -n 'kana, shipped' '"$TOOL" --data "$SHIPPED" --branch-name "$LATIN_KANA"' \
    -n 'latin, 100 times' '"$TOOL" --data "$BIG" --branch-name "$LATIN"' \
    -n 'kana, 100 times' '"$TOOL" --data "$BIG" --branch-name "$LATIN_KANA"'
echo "== Every row of the 100-times file"
fine --warmup 1 --runs "$runs" --export-csv "$work/every.csv" \
    -n tool '"$TOOL" --data "$BIG"' \
    -n awk 'LC_ALL=C awk -F, "$AWK_PROGRAM" "$BIG"' \
    -n iconv 'iconv -f CP932 -t UTF-8 "$BIG"'
echo "== Worst case: a 40,000-byte branch name against a 50 MB field"
fine --runs 3 --warmup 1 --export-csv "$work/worst.csv" \
    -n tool '"$TOOL" --data "$LONG_LINE" --branch-name "$LONG_NAME"'

peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
echo
echo "Ratios (mean times, one run):"
report "selective: tool / grep -F -c" "$work/selective.csv" 0 1 1.0
report "selective: tool / wc -l" "$work/selective.csv" 0 2 3
report "every row: tool / awk one-liner" "$work/every.csv" 0 1 0.3
report "every row: tool / iconv" "$work/every.csv" 0 2 1.5
report "written 霞ヶ関 / kana ｶｽﾐｶﾞｾｷ" "$work/written.csv" 0 1 1.5
report "written / kana, bank and branch" "$work/written.csv" 2 3 1.5
report "latin Tokyo / kana ﾄｳｷﾖｳ, shipped" "$work/latin.csv" 0 1 2
report "latin Tokyo / kana ﾄｳｷﾖｳ, 100 times" "$work/latin.csv" 2 3 2
printf '  %-44s %6.1f ms   (target under 300 ms)\n' "latin Tokyo, 100 times" \
    "$(awk -v s="$(mean "$work/latin.csv" 2)" 'BEGIN { print s * 1000 }')"
printf '  %-44s %6.1f ms   (target under 1000 ms)\n' "worst case" \
    "$(awk -v s="$(mean "$work/worst.csv" 0)" 'BEGIN { print s * 1000 }')"
echo "Peak memory (kB, maximum resident set):"
echo "  selective, shipped file:      $(peak "$TOOL" --data "$SHIPPED" --branch-name "$NAME")"
echo "  selective, 100-times file:    $(peak "$TOOL" --data "$BIG" --branch-name "$NAME")"
echo "  every row, 100-times file:    $(peak "$TOOL" --data "$BIG")"
echo "  the 50 MB line, every row:    $(peak "$TOOL" --data "$LONG_LINE")"
