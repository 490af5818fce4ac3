# Shared by the project's scripts, which source it: the plug-ins' URIs and the
# Debian packages the project needs.
mirvane_uri="https://mirvane.org/plugins/mirvane-skelt"
mirvane_hq_uri="https://mirvane.org/plugins/mirvane-skelt-hq"

# The build folder given (relative to the checkout, or absolute), made when
# missing, as an absolute path.
mirvane_build_dir() {
    mkdir -p "$1" && (cd "$1" && pwd)
}

# Installs the packages the build and the tests need, and any passed, when
# one of them is missing.
mirvane_install_missing() {
    packages="cmake g++ make pkg-config lv2-dev libx11-dev libcairo2-dev liblilv-dev lilv-utils sordi libgtest-dev \
        libbenchmark-dev clang-format dpf-source $*"
    missing=""
    for package in $packages; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing="$missing $package"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Missing packages; run as root: apt-get install$missing" >&2
            return 1
        fi
        sudo="sudo"
    fi
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

# The cross compiler for 64-bit ARM, qemu-user to run what it builds, and the
# arm64 libraries to link against (Debian multiarch). Returns non-zero when
# they cannot be installed.
mirvane_install_arm64_tools() {
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    if ! dpkg --print-foreign-architectures | grep -qx arm64; then
        if [ -n "$sudo" ] && ! command -v sudo >/dev/null; then
            echo "The arm64 tools are missing; run as root: dpkg --add-architecture arm64" >&2
            return 1
        fi
        $sudo dpkg --add-architecture arm64 || return 1
    fi
    mirvane_install_missing g++-aarch64-linux-gnu qemu-user libstdc++6:arm64 liblilv-dev:arm64 \
        libgtest-dev:arm64 libx11-dev:arm64 libcairo2-dev:arm64
}
