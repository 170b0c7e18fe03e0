"""Stand-in of the front-end module: records the titles init_lumo is given."""
titles = []


def init_lumo(title):
    titles.append(title)
    return True
