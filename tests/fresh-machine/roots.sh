# Fresh Debian roots for the fresh-machine stage (sourced by its run script).
#
# Each root is unpacked anew from a base system made by mmdebstrap (Debian
# bookworm, variant apt: the essential packages and apt, nothing else), which
# is kept under build/ and made again when it is a week old. The roots share
# one folder of downloaded packages, mounted as their apt archive, so that a
# package is fetched once for both roots and for later runs; each root still
# starts with nothing installed beyond the base system.
#
# Commands run in a root through chroot inside their own mount and process
# namespaces: what is mounted for them (/proc, /dev, the package folder) is
# gone when they end, however they end, and so are their processes.

fresh_work=$repo/build/fresh-machine
fresh_base=$fresh_work/bookworm.tar
fresh_packages=$fresh_work/apt-archives
fresh_roots=$fresh_work/roots
# The mirror this machine uses, as its apt sources name it.
fresh_sources=/etc/apt/sources.list.d/debian.sources

# The base system, made when missing or a week old.
fresh_base_system() {
    if [[ -f $fresh_base && -z $(find "$fresh_base" -mtime +6) ]]; then
        return
    fi
    local mirror=http://deb.debian.org/debian
    [[ -f $fresh_sources ]] && mirror=$fresh_sources
    echo "== Making the base system (mmdebstrap --variant=apt bookworm, from $mirror)"
    mkdir -p "$fresh_work"
    # The package lists are kept: apt in a root then only checks them for news.
    rm -rf "$fresh_base.new"
    mmdebstrap --quiet --variant=apt --format=tar --skip=cleanup/apt/lists bookworm \
        "$fresh_base.new" "$mirror" \
        >"$fresh_work/mmdebstrap.log" 2>&1 || {
        tail -n 20 "$fresh_work/mmdebstrap.log"
        echo "FAILED: mmdebstrap could not make the base system (log: ${fresh_work#"$repo"/}/mmdebstrap.log)"
        rm -rf "$fresh_base.new"
        return 1
    }
    rm -rf "$fresh_base"
    mv "$fresh_base.new" "$fresh_base"
}

# fresh_root NAME: a new root from the base system, with this checkout cloned
# into /root/zarquel (its HEAD, and the working tree's uncommitted changes to
# tracked files); prints the root's folder.
fresh_root() {
    local root=$fresh_roots/$1
    fresh_remove_root "$1"
    mkdir -p "$root" "$fresh_packages"
    tar -xf "$fresh_base" -C "$root"
    cp /etc/resolv.conf "$root/etc/resolv.conf"
    # dpkg need not sync every file of a throwaway root to the disk (mmdebstrap
    # does the same while it makes the base system).
    echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/throwaway-root"
    local clone=$root/root/zarquel
    git clone --quiet --no-checkout "$repo" "$clone"
    git -C "$clone" checkout --quiet --detach "$(git -C "$repo" rev-parse HEAD)"
    if ! git -C "$repo" diff --quiet HEAD; then
        git -C "$repo" diff --binary HEAD | git -C "$clone" apply
    fi
}

# in_fresh_root NAME COMMAND: runs the shell command in the clone, as root,
# with a clean environment; its standard input is this one's.
in_fresh_root() {
    local root=$fresh_roots/$1
    unshare --mount --propagation private --pid --fork --kill-child -- bash -c '
        root=$1 packages=$2 command=$3
        mount -t proc proc "$root/proc" &&
        mount --rbind /dev "$root/dev" &&
        mount --bind "$packages" "$root/var/cache/apt/archives" &&
        exec chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
            PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
            /bin/bash -c "cd /root/zarquel && $command"' \
        in_fresh_root "$root" "$fresh_packages" "$2"
}

# fresh_step NAME LOG WHERE COMMAND: runs the command in the root (standard
# input as this one's), its output added to the log; when it fails, shows the
# log's end and says where it failed. The seconds it took are in $step_seconds.
fresh_step() {
    local name=$1 log=$2 where=$3 command=$4
    local status=0 started=$SECONDS
    echo "-- $command" >>"$log"
    in_fresh_root "$name" "$command" >>"$log" 2>&1 || status=$?
    step_seconds=$((SECONDS - started))
    if ((status != 0)); then
        tail -n 30 "$log"
        echo "FAILED: $where, '$command' ended with status $status" \
            "(the whole output: ${log#"$repo"/})"
        return 1
    fi
}

# fresh_remove_root NAME: removes the root; anything still mounted in it
# (there should be nothing: the mounts belong to the commands' namespaces) is
# unmounted first, and removal never crosses into another file system.
fresh_remove_root() {
    local root=$fresh_roots/$1
    [[ -d $root ]] || return 0
    local mounted
    while read -r mounted; do
        umount -R -l "$mounted" 2>/dev/null || true
    done < <(findmnt -rn -o TARGET | grep -F "$root/" | sort -r)
    rm -rf --one-file-system "$root"
}
