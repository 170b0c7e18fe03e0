"""A progress callback that keeps the lines it is given."""

import PyLumo


class Lines(PyLumo.SimplifiedProgressCallback):
    def __init__(self):
        PyLumo.SimplifiedProgressCallback.__init__(self)
        self.lines = []

    def WriteLine(self, text):
        self.lines.append(text)
