# Shared by the scripts in this folder. Sourcing it moves to the project's root.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# ThreadSanitizer finds a race's earlier access in the history of the thread that made it. Between JUCE's change of its
# JACK device's ports and the device's next cycle the main thread does more than the default history holds, and a race
# whose earlier side is lost matches no suppression: each thread keeps two million accesses.
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:history_size=6" LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp"

is_installed() {
    [[ $(dpkg-query --show --showformat='${db:Status-Abbrev}' "$1" 2>/dev/null) == ?i* ]]
}

# install_packages LIST...: installs what is missing from scripts/packages/LIST.txt.
install_packages() {
    if ! command -v dpkg-query >/dev/null; then
        echo "This is not Debian: install the equivalents of the packages in scripts/packages/ yourself." >&2
        return
    fi
    local list package missing=() sudo=()
    for list in "$@"; do
        for package in $(grep -v '^#' "scripts/packages/$list.txt"); do
            is_installed "$package" || missing+=("$package")
        done
    done
    ((${#missing[@]})) || return 0

    echo "Installing: ${missing[*]}" >&2
    ((EUID == 0)) || sudo=(sudo)
    "${sudo[@]}" apt-get update >&2
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >&2
}

# build_folder PRESET
build_folder() {
    if [[ $1 == release ]]; then echo build; else echo "build-$1"; fi
}

# build PRESET with-tests|without-tests [TARGET...]
build() {
    local preset=$1 tests=OFF folder
    [[ $2 == with-tests ]] && tests=ON
    shift 2
    folder=$(build_folder "$preset")
    # A folder that already has the tests keeps them, so that running the program never reconfigures it.
    if [[ ! -f $folder/build.ninja ]] || { [[ $tests == ON ]] && ! grep -q '^FRETGROVE_TESTS:BOOL=ON' "$folder/CMakeCache.txt"; }; then
        cmake --preset "$preset" -DFRETGROVE_TESTS=$tests >&2
    fi
    ninja -C "$folder" "$@" >&2
}
