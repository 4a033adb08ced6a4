# Sourced by the scripts that run Debian's Ardour 7 headless.
#
# Debian 12's Ardour 7.3 mixes buffers on CPUs with AVX-512 with
# x86_avx512f_mix_buffers_no_gain, which writes 4 floats past the end of a buffer
# for some buffer alignments (fixed upstream in Ardour 8.5). The heap corruption
# aborts about one export in four, with or without any plug-in. Ardour takes
# ARDOUR_FPU_FLAGS in place of the flags it detects, so the value is this CPU's own
# flags without the AVX-512F bit: Ardour then mixes with its AVX routines.
#
# Ardour's flag bits: 1 flush-to-zero, 2 denormals-are-zero, 4 SSE, 8 SSE2, 16 AVX,
# 64 FMA, 128 AVX-512F.
ardour_fpu_flags() {
    local cpu flags=0
    cpu=" $(grep -m 1 '^flags' /proc/cpuinfo 2>/dev/null | cut -d: -f2) "
    case "$cpu" in *" sse "*) flags=$((flags | 1 | 4)) ;; esac
    case "$cpu" in *" sse2 "*) flags=$((flags | 2 | 8)) ;; esac
    case "$cpu" in *" avx "*) flags=$((flags | 16)) ;; esac
    case "$cpu" in *" fma "*) flags=$((flags | 64)) ;; esac
    echo "$flags"
}

# Only x86 has these flags; elsewhere Ardour's own detection stays.
if [ "$(uname -m)" = x86_64 ] && [ -z "${ARDOUR_FPU_FLAGS:-}" ]; then
    ARDOUR_FPU_FLAGS="$(ardour_fpu_flags)"
    export ARDOUR_FPU_FLAGS
fi

# A private home for one Ardour process: Ardour's configuration, caches and recent
# sessions, and the plug-in's data folder, all inside FOLDER, so none of the user's
# settings is read or touched. Prints the environment assignments for env(1).
private_home() {
    local folder="$1"
    mkdir -p "$folder/config" "$folder/cache" "$folder/data" "$folder/state"
    printf '%s\n' "HOME=$folder" "XDG_CONFIG_HOME=$folder/config" "XDG_CACHE_HOME=$folder/cache" \
        "XDG_DATA_HOME=$folder/data" "XDG_STATE_HOME=$folder/state"
}

# After a process died with a core file: the files (libraries, or the program) that
# hold the code of the crashing thread's frames, one per line, from gdb in batch mode.
crash_libraries() {
    local program="$1" core="$2" address
    local -a commands=()
    for address in $(gdb -q -batch -ex 'bt 64' "$program" "$core" 2>/dev/null | sed -E -n 's/^#[0-9]+ +(0x[0-9a-f]+) in .*/\1/p'); do
        commands+=(-ex "info symbol $address")
    done
    [ ${#commands[@]} -gt 0 ] || return 0
    gdb -q -batch "${commands[@]}" "$program" "$core" 2>/dev/null |
        sed -E -n "s/.* in section [^ ]+ of (.*)$/\1/p; t; s/.* in section [^ ]+$/PROGRAM/p" |
        sed "s|^PROGRAM$|$program|" | sort -u
}
