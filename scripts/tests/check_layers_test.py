#!/usr/bin/env python3
"""scripts/check-layers over a small project of three layers, a world above them and a program:
clean as it stands, and failing, with the fault named, on each kind of fault planted in it."""
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
CHECK = HERE.parent / "check-layers"
FIXTURE = HERE / "layers_fixture"

# (what is planted, {file: line appended}, what the check must say; nothing for a clean run)
CASES = [
    ("nothing", {}, []),
    ("an include of a layer above", {"src/low/low.cpp": '#include "high/high.h"'},
     ["src/low/low.cpp (low) includes src/high/high.h of high, which low does not link",
      "include cycle between folders: src/high -> src/low -> src/high"]),
    ("a link to a layer above", {"src/low/CMakeLists.txt": "target_link_libraries(low PUBLIC high)"},
     ["low (src/low) links high (src/high), a later layer"]),
    ("an include of a layer below that is not linked", {"src/high/high.cpp": '#include "mid/mid.h"'},
     ["src/high/high.cpp (high) includes src/mid/mid.h of mid, which high does not link"]),
    ("an include of the world through its folder alone",
     {"src/low/CMakeLists.txt":
          "target_include_directories(low PRIVATE ${PROJECT_SOURCE_DIR}/tools/world)",
      "src/low/low.cpp": '#include "world.h"'},
     ["src/low/low.cpp (low) includes tools/world/world.h of world, which low does not link",
      "include cycle between folders: src/low -> tools/world -> src/low"]),
]


class CheckLayers(unittest.TestCase):
    def test_faults_planted_in_a_small_project(self):
        with tempfile.TemporaryDirectory() as temp:
            source = Path(temp) / "project"
            for name, planted, faults in CASES:
                with self.subTest(name):
                    shutil.rmtree(source, ignore_errors=True)
                    shutil.copytree(FIXTURE, source)
                    for file, line in planted.items():
                        with open(source / file, "a") as out:
                            out.write(line + "\n")
                    run = subprocess.run(
                        [sys.executable, str(CHECK), "--source", str(source),
                         str(Path(temp) / "build")], capture_output=True, text=True)
                    self.assertEqual(run.returncode, 1 if faults else 0, run.stdout + run.stderr)
                    for fault in faults:
                        self.assertIn("check-layers: " + fault, run.stdout)
                    if faults:
                        self.assertIn(f"check-layers: {len(faults)} faults", run.stdout)


if __name__ == "__main__":
    unittest.main()
