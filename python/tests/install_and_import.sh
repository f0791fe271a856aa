#!/usr/bin/env bash
# install_and_import.sh BUILD_DIR WORK_DIR PYTHON MODULE_DIR: installs the project into a scratch
# prefix and imports both modules from there, with nothing from the build tree on the paths.
set -euo pipefail
build=$1 work=$2 python=$3 module_dir=$4
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" 2>&1 || { cat "$work/install.log"; exit 1; }
cd "$work"
env -u LD_LIBRARY_PATH PYTHONPATH="$work/prefix/$module_dir" PYTHONDONTWRITEBYTECODE=1 "$python" - <<'PY'
import os
import kinkfit
import strider

prefix = os.path.join(os.getcwd(), "prefix")
for module in (strider, kinkfit):
    assert module.__file__.startswith(prefix), module.__file__
result = kinkfit.Ckinkfit(0.05).linear_regression([(1, 1.5), (2, 2.0), (3, 2.5)])
assert result[0] == kinkfit.Ckinkfit.One_line, result
tracker = strider.Cmht()
tracker.set_console_output(False)
assert tracker.update_positions([(1.0, 2.0)], 0.0) == []
print("imported from", os.path.dirname(strider.__file__))
PY
