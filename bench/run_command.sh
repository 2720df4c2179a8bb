#!/bin/sh
# Times the veilgrid command on generated grid pairs and, when GDAL is installed, the GDAL
# pipeline that does the same work (gdal_calc.py with --extent=intersect, then gdal_translate to
# an ASCII grid) on the same pair in the same run. Prints, per pair, the medians of RUNS runs of
# wall time, CPU time (user + system) and peak resident memory, the MB/s of input (both grids),
# the I/O floor (reading both grids to /dev/null plus writing a file of the output's size) with
# the ratio command/floor, and the ratios to GDAL. Then a scaling table: the command on one core
# with --threads 1 and on two cores with --threads 2 (taskset), and, on one core, the source's
# check alone (a 2 x 2 mask on the source's corner) and the mask's stream (the grid masked by
# itself, less that check), in MB/s of the grid checked or streamed.
#
# usage: bench/run_command.sh [size ...]       (from the source folder; default 1000 4000 10000)
#   RUNS=5        runs per pair (default 3)
#   BUILD=dir     build folder (default build-bench; configured and built here, Release)
#   KEEP=1        keep the generated grids (about 2 x 220 MB at 10000)
#   DECIMALS="4000" sizes that are also timed with 30% decimal cells (default 4000)
#   COMPRESSED="4000" sizes whose codes pair is also timed gzip-compressed (default 4000): read
#                 (both grids compressed with gzip, output plain) and write (plain grids, output
#                 out.asc.gz, checked against the plain output); MB/s counts the plain input,
#                 as for the plain pair, and the ratios compare with the plain pair's run
#   SCALING="1000 4000" sizes of the scaling table (default 1000 4000)
# Needs /usr/bin/time and taskset. GDAL: apt-get install gdal-bin python3-gdal.
set -eu

SIZES=${*:-1000 4000 10000}
RUNS=${RUNS:-3}
BUILD=${BUILD:-build-bench}
DECIMALS=${DECIMALS:-4000}
COMPRESSED=${COMPRESSED:-4000}
SCALING=${SCALING:-1000 4000}
FLAG=1
EXCLUDE=99

cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DVEILGRID_BENCHMARKS=ON -DVEILGRID_TESTS=OFF \
    >/dev/null
cmake --build "$BUILD" -j2 --target veilgrid veilgrid_pairgen >/dev/null
command -v taskset >/dev/null 2>&1 || SCALING=""
[ "$(nproc)" -ge 2 ] || SCALING=
VEILGRID=$(pwd)/$BUILD/veilgrid
PAIRGEN=$(pwd)/$BUILD/bench/veilgrid_pairgen
WORK=$(pwd)/$BUILD/pairs
mkdir -p "$WORK"
cd "$WORK"

HAVE_GDAL=0
if command -v gdal_calc.py >/dev/null 2>&1 && command -v gdal_translate >/dev/null 2>&1; then
    HAVE_GDAL=1
fi

# Median of the numbers on standard input.
median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Runs "$@" RUNS times under /usr/bin/time; sets WALL, CPU (seconds) and RSS (MiB) to medians.
measure() {
    : >times.txt
    i=0
    while [ "$i" -lt "$RUNS" ]; do
        /usr/bin/time -f "%e %U %S %M" -o time.txt "$@" >run.txt 2>&1 || {
            echo "failed: $*" >&2
            cat run.txt >&2
            exit 1
        }
        # The command reports failures on standard output: it must print nothing.
        if [ -s run.txt ]; then
            echo "failed: $*" >&2
            cat run.txt >&2
            exit 1
        fi
        tail -n 1 time.txt >>times.txt
        i=$((i + 1))
    done
    WALL=$(awk '{ print $1 }' times.txt | median)
    CPU=$(awk '{ print $2 + $3 }' times.txt | median)
    RSS=$(awk '{ print $4 / 1024 }' times.txt | median)
}

# The I/O floor of a pair: medians of reading both grids to /dev/null and of writing a new file
# of LngOut bytes; sets FLOOR (seconds).
measure_floor() {
    measure sh -c 'cat "$1" "$2" >/dev/null' sh "$1" "$2"
    FLOOR_READ=$WALL
    measure sh -c 'rm -f floor.out && head -c "$1" /dev/zero >floor.out' sh "$3"
    FLOOR=$(echo "$FLOOR_READ $WALL" | awk '{ print $1 + $2 }')
    rm -f floor.out
}

ratio() {
    echo "$1 $2" | awk '{ print $1 / ($2 > 0 ? $2 : 0.01) }'
}

# The scaling table's rows for a pair: mask, source, label.
scaling() {
    measure taskset -c 0 "$VEILGRID" --threads 1 "$1" "$FLAG" "$EXCLUDE" "$2" out.asc
    S1_WALL=$WALL S1_CPU=$CPU
    measure taskset -c 0,1 "$VEILGRID" --threads 2 "$1" "$FLAG" "$EXCLUDE" "$2" out.asc
    printf '%-16s %12.2f %8.2f %12.2f %8.2f %8.2f' "$3" "$S1_WALL" "$S1_CPU" "$WALL" "$CPU" \
        "$(ratio "$S1_WALL" "$WALL")"
    # On one core: the source's check alone, then the grid masked by itself.
    head -n 6 "$2" | awk '{ h[tolower($1)] = $2 } END {
        printf "ncols 2\nnrows 2\nxllcorner %s\nyllcorner %.10g\ncellsize %s\nNODATA_value -9999\n1 1\n1 1\n",
            h["xllcorner"], h["yllcorner"] + (h["nrows"] - 2) * h["cellsize"], h["cellsize"] }' \
        >corner.asc
    SOURCE_BYTES=$(wc -c <"$2")
    MASK_BYTES=$(wc -c <"$1")
    measure taskset -c 0 "$VEILGRID" --threads 1 corner.asc "$FLAG" "$EXCLUDE" "$2" out.asc
    CHECK=$WALL
    measure taskset -c 0 "$VEILGRID" --threads 1 corner.asc "$FLAG" "$EXCLUDE" "$1" out.asc
    CHECK_MASK=$WALL
    measure taskset -c 0 "$VEILGRID" --threads 1 "$1" "$FLAG" "$EXCLUDE" "$1" out.asc
    STREAM=$(echo "$WALL $CHECK_MASK" | awk '{ print $1 - $2 }')
    printf ' %9.0f %9.0f\n' "$(echo "$SOURCE_BYTES $CHECK" | awk '{ print $1 / 1e6 / ($2 > 0 ? $2 : 0.01) }')" \
        "$(echo "$MASK_BYTES $STREAM" | awk '{ print $1 / 1e6 / ($2 > 0 ? $2 : 0.01) }')"
    rm -f corner.asc out.asc
}

# A row of a compressed run (WALL, CPU, RSS) beside the plain pair's (V_WALL, V_CPU): the
# ratios of wall and CPU time to the plain run's.
compressed_row() {
    printf '%-16s %8.2f %8.2f %9.1f %8.0f   x plain: wall %.2f, CPU %.2f\n' "$1" "$WALL" "$CPU" \
        "$RSS" "$(echo "$BYTES $WALL" | awk '{ print $1 / 1e6 / ($2 > 0 ? $2 : 0.01) }')" \
        "$(echo "$WALL $V_WALL" | awk '{ print $1 / ($2 > 0 ? $2 : 0.01) }')" \
        "$(echo "$CPU $V_CPU" | awk '{ print $1 / ($2 > 0 ? $2 : 0.01) }')"
}

# The GDAL pipeline: mask, source, flag, exclude.
GDAL_PIPELINE='gdal_calc.py -A "$1" -B "$2" --extent=intersect --calc="where(A==$3,$4,A)" \
    --hideNoData --NoDataValue=-9999 --outfile=gdal.tif --overwrite --quiet &&
    gdal_translate -q -of AAIGrid gdal.tif gdal.asc'

echo "$RUNS runs each, medians; input = both grids; $(nproc) cores"
printf '%-16s %8s %8s %9s %8s %8s %7s' "pair" "wall s" "CPU s" "RSS MiB" "MB/s" "floor s" "x floor"
[ "$HAVE_GDAL" = 1 ] && printf ' | %8s %8s %9s | %7s %7s %7s' "GDAL s" "CPU s" "RSS MiB" \
    "wall" "CPU" "RSS"
printf '\n'

for SIZE in $SIZES; do
    VARIANTS=codes
    for D in $DECIMALS; do
        [ "$D" = "$SIZE" ] && VARIANTS="codes decimals"
    done
    for VARIANT in $VARIANTS; do
        MASK=mask-$SIZE-$VARIANT.asc
        SOURCE=source-$SIZE-$VARIANT.asc
        [ -f "$MASK" ] && [ -f "$SOURCE" ] || "$PAIRGEN" "$SIZE" "$VARIANT" "$MASK" "$SOURCE"
        BYTES=$(($(wc -c <"$MASK") + $(wc -c <"$SOURCE")))
        measure "$VEILGRID" "$MASK" "$FLAG" "$EXCLUDE" "$SOURCE" out.asc
        V_WALL=$WALL V_CPU=$CPU V_RSS=$RSS
        measure_floor "$MASK" "$SOURCE" "$(wc -c <out.asc)"
        printf '%-16s %8.2f %8.2f %9.1f %8.0f %8.2f %7.2f' "${SIZE}² $VARIANT" "$V_WALL" "$V_CPU" \
            "$V_RSS" "$(echo "$BYTES $V_WALL" | awk '{ print $1 / 1e6 / ($2 > 0 ? $2 : 0.01) }')" \
            "$FLOOR" "$(ratio "$V_WALL" "$FLOOR")"
        if [ "$HAVE_GDAL" = 1 ]; then
            # Decimal cells are read as doubles, or GDAL rounds them to single precision.
            if [ "$VARIANT" = decimals ]; then
                export AAIGRID_DATATYPE=Float64
            else
                unset AAIGRID_DATATYPE
            fi
            measure sh -c "$GDAL_PIPELINE" sh "$MASK" "$SOURCE" "$FLAG" "$EXCLUDE"
            unset AAIGRID_DATATYPE
            printf ' | %8.2f %8.2f %9.1f | %7.3f %7.3f %7.3f' "$WALL" "$CPU" "$RSS" \
                "$(echo "$V_WALL $WALL" | awk '{ print $1 / $2 }')" \
                "$(echo "$V_CPU $CPU" | awk '{ print $1 / $2 }')" \
                "$(echo "$V_RSS $RSS" | awk '{ print $1 / $2 }')"
            rm -f gdal.tif gdal.asc gdal.prj gdal.asc.aux.xml
        fi
        printf '\n'
        rm -f out.asc
        for S in $SCALING; do
            [ "$S" = "$SIZE" ] || continue
            SCALE_ROWS="${SCALE_ROWS:-}$MASK|$SOURCE|${SIZE}² $VARIANT
"
            KEEP_FOR_SCALING="${KEEP_FOR_SCALING:-} $MASK $SOURCE"
        done
        for C in $COMPRESSED; do
            [ "$C" = "$SIZE" ] && [ "$VARIANT" = codes ] || continue
            gzip -c "$MASK" >"$MASK.gz"
            gzip -c "$SOURCE" >"$SOURCE.gz"
            measure "$VEILGRID" "$MASK.gz" "$FLAG" "$EXCLUDE" "$SOURCE.gz" out.asc
            compressed_row "${SIZE}² read .gz"
            measure "$VEILGRID" "$MASK" "$FLAG" "$EXCLUDE" "$SOURCE" out.asc.gz
            # The output must be gzip data that gives back the plain run's grid.
            "$VEILGRID" "$MASK" "$FLAG" "$EXCLUDE" "$SOURCE" out.asc
            if ! gzip -dc out.asc.gz | cmp -s - out.asc; then
                echo "failed: out.asc.gz is not the compressed output" >&2
                exit 1
            fi
            compressed_row "${SIZE}² write .gz"
            rm -f "$MASK.gz" "$SOURCE.gz" out.asc out.asc.gz
        done
        if [ "${KEEP:-0}" != 1 ] && [ "$SIZE" -ge 4000 ]; then
            case " ${KEEP_FOR_SCALING:-} " in
            *" $MASK "*) ;;
            *) rm -f "$MASK" "$SOURCE" ;;
            esac
        fi
    done
done

if [ -n "${SCALE_ROWS:-}" ]; then
    echo
    echo "Scaling ($RUNS runs each, medians): one core --threads 1, two cores --threads 2; on one"
    echo "core, MB/s of the source's check alone and of the mask's stream alone"
    printf '%-16s %12s %8s %12s %8s %8s %9s %9s\n' "pair" "1 thr wall s" "CPU s" "2 thr wall s" \
        "CPU s" "speedup" "check" "stream"
    printf '%s' "$SCALE_ROWS" | while IFS='|' read -r MASK SOURCE LABEL; do
        scaling "$MASK" "$SOURCE" "$LABEL"
        if [ "${KEEP:-0}" != 1 ]; then
            case "$LABEL" in
            1000*) ;;
            *) rm -f "$MASK" "$SOURCE" ;;
            esac
        fi
    done
fi
rm -f times.txt time.txt run.txt
