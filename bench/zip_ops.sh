#!/bin/sh
# What the Add and Extract operations cost on top of the engines: the corpus
# of zip.sh (made there, which runs first) added with orvane-cli, whose add
# and extract go through the operations (names, options, the adapter, the
# host, reading the directory again), beside the same work asked of the
# engine library directly (opcost_bench). The two run in turn, five times
# each, and the median ratio is the figure: the operation path should cost
# at most 5% more.
set -e
build=$(cd "$1" && pwd)
out=$(cd "$2" && pwd)
cli="$build/src/cli/orvane-cli"
direct="$build/bench/opcost_bench"
[ -d "$out/zipcorpus/done" ] || { echo "zip_ops: run zip.sh first (it makes the corpus)" >&2; exit 1; }

# pair "A" "B": each command five times, in turn (A B A B ...), so that a
# machine whose speed drifts slows both alike; prints the median wall time of
# A, of B, and the median of the five ratios A/B.
pair() {
  ta=; tb=; rs=
  for i in 1 2 3 4 5; do
    a=$(wall sh -c "$1"); b=$(wall sh -c "$2")
    ta="$ta $a"; tb="$tb $b"; rs="$rs $(echo "$a $b" | awk '{ printf "%.4f", $1 / $2 }')"
  done
  echo "$(median $ta) $(median $tb) $(median $rs)"
}
wall() {
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1 || { echo "zip_ops: failed: $*" >&2; exit 1; }
  end=$(date +%s%N)
  echo "$start $end" | awk '{ printf "%.3f", ($2 - $1) / 1e9 }'
}
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

cd "$out"
rm -rf ops-op.zip ops-direct.zip ops-x-op ops-x-direct
set -- $(pair "rm -f ops-op.zip && '$cli' add -r -p -q -6 ops-op.zip zipcorpus" \
              "rm -f ops-direct.zip && '$direct' zip ops-direct.zip 6 zipcorpus")
t_op_add=$1 t_direct_add=$2 r_add=$3
unzip -tq ops-op.zip >/dev/null && unzip -tq ops-direct.zip >/dev/null
mkdir -p ops-x-op ops-x-direct
set -- $(pair "'$cli' extract --paths --overwrite --quiet ops-op.zip ops-x-op" \
              "'$direct' unzip ops-op.zip ops-x-direct")
t_op_x=$1 t_direct_x=$2 r_x=$3
diff -r ops-x-op ops-x-direct >/dev/null || { echo "zip_ops: the two extractions differ" >&2; exit 1; }

printf '%-44s %8s s\n' "Add operation (orvane-cli add -r -p -6)" "$t_op_add"
printf '%-44s %8s s\n' "zip engine alone (ZIP, level 6)" "$t_direct_add"
printf '%-44s %8s s\n' "Extract operation (orvane-cli extract)" "$t_op_x"
printf '%-44s %8s s\n' "unzip engine alone (UNZIP)" "$t_direct_x"
echo
echo "add: operation/engine = $r_add   extract (over the files of the run before): operation/engine = $r_x   (target <= 1.05)"
rm -rf ops-x-op ops-x-direct
