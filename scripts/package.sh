#!/usr/bin/env bash
# Makes the Debian package build-package/tarvex_<version>_amd64.deb from the normal build in build/: builds
# what the package holds (when out of date), installs it under /usr through CPack and checks the AppStream
# metadata on the way.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target tarvex --target tarvex-cli --target tarvex-panel-sim --target kalvo-sheet \
  --target tarvex_package_files
# The package installs under /usr, where the library folder is the multiarch one; the build folder may
# have been configured for another prefix, and this changes no compiled file.
cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
appstreamcli validate --no-net build/packaging/org.tarvex.Tarvex.metainfo.xml
rm -rf build-package
cpack --config build/CPackConfig.cmake -B "$PWD/build-package"
rm -rf build-package/_CPack_Packages
ls build-package/*.deb
