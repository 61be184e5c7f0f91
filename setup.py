"""The wheel of the package brevanto (pyproject.toml): CMake builds the
extension brevanto._brevanto and the program brevanto for the interpreter
that runs this build, and both are copied into the package; the brevanto
command runs that program.

Environment: CMAKE (the cmake to run, default cmake), CMAKE_BUILD_PARALLEL_LEVEL
(build jobs, default the number of processors), BREVANTO_CMAKE_ARGS (more
arguments for the configuration, split at blanks).
"""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

ROOT = Path(__file__).resolve().parent


def version():
    """The project's version, from project(brevanto VERSION ...)."""
    text = (ROOT / "CMakeLists.txt").read_text()
    return re.search(r"project\(brevanto VERSION ([0-9.]+)", text).group(1)


class CMakeBuild(build_ext):
    """build_ext by CMake: the targets brevanto_python and brevanto."""

    def build_extension(self, ext):
        cmake = os.environ.get("CMAKE", "cmake")
        build = Path(self.build_temp).resolve() / "cmake"
        configure = [cmake, "-S", str(ROOT), "-B", str(build),
                     "-DCMAKE_BUILD_TYPE=Release", "-DBREVANTO_TESTS=OFF",
                     "-DBREVANTO_PYTHON=ON",
                     "-DPython_EXECUTABLE=" + sys.executable]
        configure += os.environ.get("BREVANTO_CMAKE_ARGS", "").split()
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL",
                              str(os.cpu_count() or 1))
        subprocess.run(configure, check=True)
        subprocess.run([cmake, "--build", str(build), "--target",
                        "brevanto_python", "brevanto", "--parallel", jobs],
                       check=True)

        target = Path(self.get_ext_fullpath(ext.name)).resolve()
        package = target.parent
        package.mkdir(parents=True, exist_ok=True)
        built = build / "python" / "brevanto" / target.name
        shutil.copy2(built, target)
        (package / "bin").mkdir(exist_ok=True)
        shutil.copy2(build / "brevanto", package / "bin" / "brevanto")
        (package / "_program_path.py").write_text(
            "# The brevanto program, its path from this directory (written\n"
            "# by setup.py).\n"
            'PROGRAM = "bin/brevanto"\n')


setup(
    version=version(),
    packages=["brevanto"],
    package_dir={"": "python"},
    package_data={"brevanto": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("brevanto._brevanto", sources=[])],
    cmdclass={"build_ext": CMakeBuild},
    options={"build": {"build_base": "build-python"}},
    zip_safe=False,
)
