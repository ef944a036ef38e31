#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, only when something is missing.
# Runs as root or through sudo.
set -euo pipefail

need_pkgs=()
have() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

# Both Windows builds are always compiled; which one runs under Wine depends on whether this
# machine can execute i386 programs (scripts/lib.sh), so both Wines are installed. clang with its
# runtimes (libFuzzer, the sanitizers), clang-tidy and clang-format serve the fuzz targets and the
# checks of test.sh; ccache keeps their extra builds quick after the first.
pkgs=(g++ cmake ninja-build googletest libgtest-dev libbenchmark-dev libssl-dev ccache
      clang clang-tidy clang-format libclang-rt-14-dev
      g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
      wine wine64 wine32:i386 libgnutls30 libgnutls30:i386
      xvfb xdotool fonts-wqy-microhei fonts-wine locales imagemagick xauth python3)
for p in "${pkgs[@]}"; do have "$p" || need_pkgs+=("$p"); done

SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi

if [ ${#need_pkgs[@]} -gt 0 ]; then
  echo "install-deps: installing ${need_pkgs[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $SUDO dpkg --add-architecture i386
  fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${need_pkgs[@]}" >/dev/null
fi

if ! locale -a 2>/dev/null | grep -qix 'zh_CN.utf8'; then
  echo "install-deps: generating zh_CN.UTF-8"
  $SUDO sed -i 's/^# *zh_CN.UTF-8/zh_CN.UTF-8/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  $SUDO locale-gen >/dev/null
fi
