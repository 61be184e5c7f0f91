"""The stub brevanto/_brevanto.pyi against the compiled extension: every
public function and class declared, nothing declared that the extension
lacks, and each class with its public attributes exactly."""
import ast
import pathlib

import brevanto
from brevanto import _brevanto

STUB = pathlib.Path(brevanto.__file__).parent / "_brevanto.pyi"


def public(names):
    return {name for name in names if not name.startswith("_")}


def declared(body):
    return {node.name: node for node in body
            if isinstance(node, (ast.FunctionDef, ast.ClassDef))}


def test_the_stub_declares_the_extension():
    stub = declared(ast.parse(STUB.read_text()).body)
    functions_and_classes = {name for name in public(dir(_brevanto))
                             if callable(getattr(_brevanto, name))}
    assert set(stub) == functions_and_classes
    assert functions_and_classes <= set(brevanto.__all__)
    for name, node in stub.items():
        if isinstance(node, ast.ClassDef):
            cls = getattr(_brevanto, name)
            attributes = public(dir(cls))
            members = public(declared(node.body))
            if issubclass(cls, BaseException):
                # Beyond ValueError's own, the attributes of an exception
                # (number) belong to its instances.
                attributes -= public(dir(ValueError))
            else:
                members |= {item.target.id for item in node.body
                            if isinstance(item, ast.AnnAssign)}
            assert members == attributes, name
