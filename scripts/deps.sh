# Installs the Debian packages the project needs when any is missing.
# Sourced by demo.sh and test.sh; extra package names may be passed.
mirvane_install_missing() {
    packages="cmake g++ make pkg-config lv2-dev liblilv-dev lilv-utils sordi libgtest-dev libbenchmark-dev $*"
    missing=""
    for package in $packages; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed" || missing="$missing $package"
    done
    [ -z "$missing" ] && return 0
    echo "Installing:$missing"
    sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}
