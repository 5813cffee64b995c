#!/bin/sh
# What the Add and Extract operations cost on top of the engines: the corpus
# of zip.sh (made there, which runs first) added with orvane-cli, whose add
# and extract go through the operations (names, options, the adapter, the
# host, reading the directory again), beside the same work asked of the
# engine library directly (opcost_bench). Each is the best of three runs;
# the operation path should cost at most 5% more.
set -e
build=$(cd "$1" && pwd)
out=$(cd "$2" && pwd)
cli="$build/src/cli/orvane-cli"
direct="$build/bench/opcost_bench"
[ -d "$out/zipcorpus/done" ] || { echo "zip_ops: run zip.sh first (it makes the corpus)" >&2; exit 1; }

best() {  # best of three wall times of COMMAND..., in seconds
  b=
  for i in 1 2 3; do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || { echo "zip_ops: failed: $*" >&2; exit 1; }
    end=$(date +%s%N)
    t=$(echo "$start $end" | awk '{ printf "%.3f", ($2 - $1) / 1e9 }')
    if [ -z "$b" ] || [ "$(echo "$t $b" | awk '{ print ($1 < $2) }')" = 1 ]; then b=$t; fi
  done
  echo "$b"
}

cd "$out"
rm -rf ops-op.zip ops-direct.zip ops-x-op ops-x-direct
t_op_add=$(best sh -c "rm -f ops-op.zip && '$cli' add -r -p -q -6 ops-op.zip zipcorpus")
t_direct_add=$(best sh -c "rm -f ops-direct.zip && '$direct' zip ops-direct.zip 6 zipcorpus")
unzip -tq ops-op.zip >/dev/null && unzip -tq ops-direct.zip >/dev/null
t_op_x=$(best sh -c "rm -rf ops-x-op && mkdir ops-x-op && '$cli' extract --paths --overwrite --quiet ops-op.zip ops-x-op")
t_direct_x=$(best sh -c "rm -rf ops-x-direct && mkdir ops-x-direct && '$direct' unzip ops-op.zip ops-x-direct")
diff -r ops-x-op ops-x-direct >/dev/null || { echo "zip_ops: the two extractions differ" >&2; exit 1; }

ratio() { echo "$1 $2" | awk '{ printf "%.3f", $1 / $2 }'; }
printf '%-44s %8s s\n' "Add operation (orvane-cli add -r -p -6)" "$t_op_add"
printf '%-44s %8s s\n' "zip engine alone (ZIP, level 6)" "$t_direct_add"
printf '%-44s %8s s\n' "Extract operation (orvane-cli extract)" "$t_op_x"
printf '%-44s %8s s\n' "unzip engine alone (UNZIP)" "$t_direct_x"
echo
echo "add: operation/engine = $(ratio "$t_op_add" "$t_direct_add")   extract: operation/engine = $(ratio "$t_op_x" "$t_direct_x")   (target <= 1.05)"
rm -rf ops-x-op ops-x-direct
