"""The extension's UI manager: remembers the plug-in list it was given."""


class UIManager(object):
    plugin_list = None

    @classmethod
    def initialize(cls, plugin_list_path, show_ui=False):
        cls.plugin_list = plugin_list_path
        return True
