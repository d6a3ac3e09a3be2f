# Shared by the scripts in tools/: finds the checkout and makes sure the build's packages are present.

KYREL_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
KYREL_JOBS=${KYREL_JOBS:-$(nproc 2>/dev/null || echo 4)}

# kyrel_require PACKAGE... : installs the Debian packages that are missing, or says what to install.
kyrel_require() {
    local missing=()
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if ! command -v apt-get >/dev/null 2>&1; then
        echo "Please install: a C++20 compiler, CMake 3.24 or newer, Ninja, zlib, GoogleTest (packages here: ${missing[*]})" >&2
        return 1
    fi
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing ${missing[*]}" >&2
    $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

KYREL_BUILD_PACKAGES=(g++ cmake ninja-build zlib1g-dev libgtest-dev pkg-config glslang-tools)
