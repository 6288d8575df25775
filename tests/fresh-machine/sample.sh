# The newcomer's check of the fresh-machine stage (sourced by its run script):
# in a fresh root, the README's first command, exactly as printed there, with
# the answers on standard input, installs the sample kit.

# readme_first_command README: the first command of its first shell block,
# without its comment.
readme_first_command() {
    awk '/^```sh$/ { inside = 1; next } inside { print; exit }' "$1" |
        sed -e 's/[[:space:]]*#.*$//' -e 's/^[[:space:]]*//'
}

# fresh_sample_check ROOT_NAME LOG
fresh_sample_check() {
    local name=$1 log=$2 command
    local clone=$fresh_roots/$name/root/zarquel
    command=$(readme_first_command "$clone/README.md")
    if [[ -z $command ]]; then
        echo "FAILED: README.md has no first command (the first line of its first \`\`\`sh block)"
        return 1
    fi
    echo "== Fresh machine: the README's first command, '$command', with four Enters as answers"
    fresh_step "$name" "$log" "on a fresh bookworm root" "$command" < <(printf '\n\n\n\n') || return 1
    echo "   status 0 in $step_seconds s"

    # The destination, C:\Zarquel\ of the sample run's prefix, holds the kit's files.
    local destination=$clone/build/sample/prefix/drive_c/Zarquel
    local expected found
    expected=$(PYTHONPATH="$clone/tests" PYTHONDONTWRITEBYTECODE=1 python3 -c \
        'from suite.product import MANIFEST; print("\n".join(MANIFEST))' | LC_ALL=C sort)
    found=$(cd "$destination" 2>/dev/null && find . -mindepth 1 -printf '%P\n' | LC_ALL=C sort) || true
    if [[ "$found" != "$expected" ]]; then
        diff <(echo "$expected") <(echo "$found") | grep '^[<>]' | head -n 20
        echo "FAILED: after '$command' on a fresh root, C:\\Zarquel\\ ($destination) does not hold" \
            "the kit's $(echo "$expected" | wc -l) files (< missing, > not expected)"
        return 1
    fi
    echo "   C:\\Zarquel\\ holds the kit's $(echo "$found" | wc -l) files"

    # Both Start Menu shortcuts, read by the root's own lnkinfo, lead to their programs.
    local link target
    while IFS=$'\t' read -r link target; do
        local path="build/sample/prefix/drive_c/WINDOWS/Start Menu/Programs/$link"
        local read
        read=$(in_fresh_root "$name" "lnkinfo '$path'" </dev/null 2>&1) || {
            echo "$read" | tail -n 5
            echo "FAILED: lnkinfo in the fresh root could not read the shortcut '$link'"
            return 1
        }
        local leads_to
        leads_to=$(sed -n 's/^[[:space:]]*Local path[[:space:]]*:[[:space:]]*//p' <<<"$read")
        if [[ "$leads_to" != "C:\\Zarquel\\$target" ]]; then
            echo "$read" | tail -n 15
            echo "FAILED: the shortcut '$link' does not lead to C:\\Zarquel\\$target"
            return 1
        fi
        echo "   $link -> C:\\Zarquel\\$target (lnkinfo)"
    done < <(PYTHONPATH="$clone/tests" PYTHONDONTWRITEBYTECODE=1 python3 -c \
        'from suite.product import LINKS; print("\n".join(f"{link}\t{target}" for link, target, _ in LINKS))')
}
