#!/bin/sh
# Reads a frame-time log (the program writes one when MORVAK_FRAME_TIME_LOG names a file; one
# line a frame: "frame N wall W cpu C", in milliseconds) and prints the frame rate of each
# whole second of it (frames in consecutive stretches of at least 1000 ms): the median, the 10th
# percentile (the slow seconds), and the cores the program kept busy (CPU time over wall time).
# Usage: scripts/frame_times.sh LOG [FIRST_FRAME]   (frames before FIRST_FRAME are skipped)
log=${1:?usage: frame_times.sh LOG [FIRST_FRAME]}
first=${2:-1}
awk -v first="$first" '
  $1 == "frame" && $2 >= first {
    wall += $4; cpu += $6; n++; totalWall += $4; totalCpu += $6
    if (wall >= 1000) { fps[++windows] = n * 1000 / wall; wall = 0; n = 0 }
  }
  END {
    if (windows == 0) { print "no whole second in the log"; exit 1 }
    for (i = 1; i <= windows; i++)
      for (j = i + 1; j <= windows; j++)
        if (fps[j] < fps[i]) { t = fps[i]; fps[i] = fps[j]; fps[j] = t }
    p10 = fps[int((windows - 1) * 0.1) + 1]
    median = fps[int((windows - 1) * 0.5) + 1]
    printf "seconds %d  fps median %.1f  fps p10 %.1f  cores %.2f\n", windows, median, p10, totalCpu / totalWall
  }' "$log"
