#!/usr/bin/env bash
# main_job.sh BUILD_DIR: the tracker on the ETH sequence as a laser people detector would see
# it at 10 scans a second (the trajectories interpolated to 0.1 s), with the recommended
# settings for that rate. Prints the metrics table with a key and a verdict against the
# reference figures in README.md; writes the plot of one minute and the replay page of the
# whole run into BUILD_DIR.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
plot=$build/eth_tracks.svg
replay=$build/eth_replay.html
# One minute with several people at once; the whole 13 minutes would be a tangle.
window=(--from 300 --to 360)

run=(--step 0.1 --params "$root/params/joint_0.1s.txt" "$root/data/pedestrians/ewap_seq_eth_obsmat.txt")
table=$("$build/tools/strider_eval" --plot "$plot" "${window[@]}" "${run[@]}")
# The same run again for the replay page, which plays all of it.
"$build/tools/strider_eval" --html "$replay" "${run[@]}" > /dev/null
echo "$table"
cat <<'KEY'

  MOTA   accuracy: 1 - (misses + false tracks + switches) / person positions; higher is better, 1 best
  MOTP   mean distance from a matched track to its person, m; lower is better
  IDF1   share of person positions followed by the track that owns that person; higher is better
  IDP    identity precision: share of track positions on the person their track owns; higher is better
  IDR    identity recall: share of person positions covered by their owning track; higher is better
  FP     track positions with no person within 0.5 m (false tracks); lower is better
  FN     person positions with no track within 0.5 m (misses); lower is better
  IDSW   identity switches: a person's matched track changed; lower is better
  frag   a person's tracking interrupted and resumed; lower is better
  MT     persons tracked for at least 80 % of their time; higher is better
  ML     persons tracked for less than 20 % of their time; lower is better
  GOSPA  mean per-scan distance between the tracks and the persons (cut-off 0.5 m), m; lower is better
KEY

# The reference row: README.md's table "How well it tracks", sequence eth, 10 scans/s.
reference=$(awk -F'|' '$2 ~ /^ *eth *$/ { gsub(/ /, ""); print $3, $4, $5, $6, $7; exit }' "$root/README.md")
read -r _ mota motp idf1 _ _ _ _ idsw _ _ _ gospa <<< "$(echo "$table" | sed -n 2p)"
got="$mota $motp $idf1 $idsw $gospa"
echo
if [ -z "$reference" ]; then
  echo "verdict: no reference row for eth found in README.md"
elif [ "$got" = "$reference" ]; then
  echo "verdict: as expected: MOTA, MOTP, IDF1, IDSW and GOSPA ($got) equal README.md's reference figures for eth"
else
  echo "verdict: DIFFERENT from README.md: MOTA MOTP IDF1 IDSW GOSPA are $got, the reference is $reference"
fi
echo
echo "plot of t = 300-360 s: $plot"
echo "replay page (open in a browser, works offline): $replay"
