# The developer's check of the fresh-machine stage (sourced by its run script):
# in a fresh root, tools/install-deps (everything) installs what the five
# presets need to configure, and the win32 and host builds to build.

# fresh_builds_check ROOT_NAME LOG
fresh_builds_check() {
    local name=$1 log=$2
    echo "== Fresh machine: tools/install-deps, the five presets configured, win32 and host built"
    local step
    for step in "tools/install-deps </dev/null" \
        "cmake --preset win32" "cmake --preset win64" "cmake --preset host" \
        "cmake --preset sanitize" "cmake --preset fuzz" \
        "cmake --build --preset win32" "cmake --build --preset host"; do
        fresh_step "$name" "$log" "on a fresh bookworm root after tools/install-deps" \
            "$step" </dev/null || return 1
        echo "   $step ($step_seconds s)"
    done
}
