"""The command line from Python: ``python3 -m brevanto [ARGS]`` runs the
program ``brevanto`` with ARGS, and the ``brevanto`` command that
``pip install`` puts on the environment's PATH is :func:`program`.

The program is the executable installed with this package; its place,
relative to the package directory, is recorded at build time in
``_program_path.PROGRAM`` (the build tree, ``cmake --install`` and the wheel
each write their own).
"""
import os
import sys


def program_path():
    """The path of the ``brevanto`` executable installed with this package;
    OSError when this installation has none."""
    try:
        from ._program_path import PROGRAM
    except ImportError:
        raise OSError("this installation of the brevanto module has no "
                      "brevanto program") from None
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), PROGRAM)
    if not os.access(path, os.X_OK):
        raise OSError("the brevanto program is missing: " + path)
    return os.path.normpath(path)


def program(argv=None):
    """Replaces this process by the ``brevanto`` program with the arguments
    ``argv`` (default: this process's arguments): same input, output, files
    and exit status as the program run directly."""
    args = sys.argv[1:] if argv is None else list(argv)
    try:
        path = program_path()
    except OSError as error:
        sys.stderr.write("brevanto: %s\n" % error)
        return 127
    sys.stdout.flush()
    sys.stderr.flush()
    os.execv(path, [path] + args)
    return 127  # not reached


def main(argv=None):
    """``python3 -m brevanto``: the command line with ``argv`` (default:
    this process's arguments); returns its exit status when it returns."""
    return program(argv)


if __name__ == "__main__":
    sys.exit(main())
