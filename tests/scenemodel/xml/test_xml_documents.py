# Writer documents with markup characters, non-ASCII and control characters
# in urls, values and list entries: valid for xmllint, read back by xml.etree.
import shutil
import subprocess
import xml.etree.ElementTree as ET

import pytest

TEXTS = ["&<>\"'", "\u00e9", "\U00010026", "\u0001", "a&b\u00e9\U00010026\u0001<'\">z"]


def code_points(text):
    return " ".join("%x" % ord(c) for c in text)


def test_document_parses_and_gives_every_text_back(probe, tmp_path):
    out = probe("document", stdin="".join(code_points(t) + "\n" for t in TEXTS)).stdout
    path = tmp_path / "doc.xml"
    path.write_bytes(out)
    if shutil.which("xmllint") is None:
        pytest.fail("xmllint is missing (libxml2-utils)")
    lint = subprocess.run(["xmllint", "--noout", str(path)], capture_output=True)
    assert lint.returncode == 0, lint.stderr.decode(errors="replace")

    root = ET.fromstring(out.decode("utf-8"))
    assert root.tag == "Assets"
    assets = root.findall("Asset")
    assert len(assets) == len(TEXTS)
    for asset, text in zip(assets, TEXTS):
        want = text.replace("\u0001", "\ufffd")
        assert asset.get("url") == want
        assert asset.get("renderer") == "lumo" and asset.get("type") == "texture"
        params = {p.get("name"): p for p in asset.iter("parameter")}
        assert params["file"].get("isUserData") == "1"
        assert params["file"].find("value").text == want
        assert params["ref"].find("value").text == want
        assert params["entries"].find("value/list/entry").text == want
        assert params["f"].find("value").text == "0.5"
