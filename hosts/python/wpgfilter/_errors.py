"""The one exception of wpgfilter."""


class WpgError(Exception):
    """A file wpg refused: cause is wpg's one line for it (as `wpg decode` says it after
    "wpg: FILE: "), status its exit status (1 refused, 2 a usage error)."""

    def __init__(self, cause, status=1, warnings=()):
        super().__init__(cause)
        self.cause = cause
        self.status = status
        self.warnings = tuple(warnings)
