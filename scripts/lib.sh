# Shared steps of the project's scripts; sourced, not run.
set -euo pipefail

QV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QV_JOBS=${QV_JOBS:-$(nproc 2>/dev/null || echo 2)}

qv_die() { echo "error: $*" >&2; exit 1; }
qv_step() { echo "==> $*"; }

# qv_ensure_packages <debian-package>...: installs the packages that are missing.
qv_ensure_packages() {
  local missing=()
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  qv_step "installing ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || qv_die "missing packages (${missing[*]}) and no sudo to install them"
    sudo="sudo"
  fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq || qv_die "apt-get update failed"
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" || qv_die "could not install ${missing[*]}"
}

# The platform layer builds on OpenGL (libepoxy, EGL, Mesa's software renderer for
# headless drawing), SDL2 (windows and pads), libX11 (a round trip to the X server
# after each frame shown), libpng, OpenAL Soft (sound; its
# loopback device renders without a sound card) and libcrypto (save signatures).
# The online service and its client: libcurl (the game's requests), libmicrohttpd
# (the service's HTTP), nlohmann-json, SQLite and libpq (its storage; PostgreSQL's
# server for the tests of several services on one database) and libsodium
# (random tokens, pass code hashing). Voice chat: Codec2 (the voice packets'
# codec); espeak-ng and sox make the speech its end-to-end test captures.
qv_base_packages() {
  qv_ensure_packages cmake ninja-build g++ make pkg-config ccache lld \
    libepoxy-dev libegl-dev libgl1-mesa-dri libsdl2-dev libx11-dev libpng-dev libopenal-dev libssl-dev \
    libcurl4-openssl-dev libmicrohttpd-dev nlohmann-json3-dev libsqlite3-dev libpq-dev postgresql libsodium-dev \
    libcodec2-dev espeak-ng sox
}

# qv_configure <tree> <cmake-args>...: configures build/<tree> with Ninja.
qv_configure() {
  local tree=$1; shift
  qv_step "configuring build/$tree"
  cmake -S "$QV_ROOT" -B "$QV_ROOT/build/$tree" -G Ninja "$@" >/dev/null \
    || qv_die "cmake could not configure build/$tree"
}

# qv_build <tree> [targets...]
qv_build() {
  local tree=$1; shift
  qv_step "building build/$tree"
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$QV_ROOT/build/$tree" -j "$QV_JOBS" "${targets[@]}" || qv_die "build of build/$tree failed"
}

qv_release_tree() {
  qv_configure release -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DQV_SANITIZE=OFF -DQV_TESTS=OFF "$@"
}
