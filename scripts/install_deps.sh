#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need,
# when missing: the compilers and CMake, GoogleTest, GMP with its C++
# interface (the exact arithmetic of exact/), OpenSSL (SHA-256 of the
# golden listing), Python (the corpus writer bench/systems.py), clang-format
# (the format check of scripts/run_tests.sh), gfan (the differential tests and
# bench/compare_gfan.sh), Google Benchmark, bc and time (the benchmarks and
# bench/verify_*.sh), Open MPI (brevanto-mpi and its test), Singular (the
# count of roots in C^n that the stable mixed volume is tested against).
# The libFuzzer build also needs clang, which is not installed here.
set -euo pipefail
# pybind11-dev, python3-dev: the Python module; python3-pytest, python3-numpy:
# its tests (all for the system interpreter /usr/bin/python3); python3-venv,
# python3-setuptools, python3-wheel: pip install of the package (offline);
# python3-sympy: the tests of sympy input and the oracle of the random
# polynomial systems (the module itself never needs sympy).
packages=(cmake g++ make libgtest-dev libgmp-dev libssl-dev python3 clang-format gfan
          libbenchmark-dev bc time pybind11-dev python3-dev python3-pytest
          python3-numpy libopenmpi-dev openmpi-bin python3-venv
          python3-setuptools python3-wheel singular python3-sympy)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  if [ "$(id -u)" != 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
fi
