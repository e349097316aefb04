#!/usr/bin/env bash
# Installs the npm packages of the browser tests (web/package-lock.json: playwright-core, which
# drives Debian's chromium) into web/node_modules. Debian's npm is installed only where there is
# no npm command: a nodejs that carries its own npm conflicts with Debian's npm package.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! command -v npm > /dev/null; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm
fi
(cd web && npm ci --no-audit --no-fund)
