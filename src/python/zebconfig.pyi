"""The recorder's configuration as a device reads it: the catalogue of
records, normalize/check/diff with the library's own rules, the store and a
client of the configuration service (zebd)."""

from typing import Any, Iterator, Optional, Sequence, Union

Json = Union[None, bool, int, float, str, list, dict]


class ZebError(Exception):
    """The base of every zebconfig error."""


class JsonSyntaxError(ZebError):
    """A text that is not strict JSON."""
    line: Optional[int]
    column: Optional[int]


class StoreError(ZebError):
    """A store that cannot serve the call (in use, I/O, closed, a profile refused)."""
    findings: list["Finding"]


class DamagedStoreError(StoreError):
    """A store file that is damaged or not a store; nothing was changed."""


class ServiceError(ZebError):
    """The service refused or could not answer."""
    status: str
    http: int
    findings: list["Finding"]


class ConflictError(ServiceError):
    """A write refused as stale; the current state of the table."""
    rows: list
    etag: Optional[str]


class Finding:
    """What reading a configuration as a device does changes or ignores."""
    kind: str
    pointer: str
    path: str
    message: str
    line: Optional[int]
    column: Optional[int]
    old: Json
    new: Json
    row: Optional[int]
    def to_dict(self) -> dict: ...


def records() -> list[dict]:
    """Every record type: name, description, title, task and per_channel."""
def schema(type: str, written: bool = False) -> dict:
    """The input schema of a record, or with written=True its written form."""
def defaults(type: str) -> Json:
    """The record after a factory reset, in its written form."""
def normalize(type: str, obj: Json, lossless: bool = False) -> Json:
    """What a device stores when it reads obj: reset, read, write."""
def check(type: str, obj_or_text: Union[Json, str, bytes]) -> list[Finding]:
    """The findings of reading obj_or_text as a device reads it."""
def diff(type: str, a: Json, b: Json) -> list[Finding]:
    """Where a and b differ once both are read as a device reads them."""


class Store:
    """A store file (ZEBStore), held until close() or the end of a with block."""
    closed: bool
    path: str
    def __init__(self, path: str, create: bool = False) -> None: ...
    def show(self, type: str) -> list: ...
    def set(self, type: str, rows: Sequence[Json]) -> list[Finding]: ...
    def export(self, with_defaults: bool = False) -> dict: ...
    def import_(self, profile: dict, one_table: bool = False) -> list[Finding]: ...
    def reset(self, type: Optional[str] = None) -> None: ...
    def verify(self) -> list[str]: ...
    def close(self) -> None: ...
    def __enter__(self) -> "Store": ...
    def __exit__(self, *exc: Any) -> bool: ...


class Events:
    def __iter__(self) -> Iterator[dict]: ...
    def __next__(self) -> dict: ...
    def close(self) -> None: ...
    def __enter__(self) -> "Events": ...
    def __exit__(self, *exc: Any) -> bool: ...


class Client:
    """A client of a recorder's configuration service (zebd)."""
    def __init__(self, url: str, token: Optional[str] = None, token_file: Optional[str] = None,
                 timeout: float = 30.0) -> None: ...
    def get(self, type: str) -> tuple[list, str]: ...
    def put(self, type: str, rows: Sequence[Json], if_match: Optional[str] = None) -> tuple[list, list[Finding]]: ...
    def call(self, command: str, request: Json = None, channel: int = 0) -> dict: ...
    def events(self, types: Optional[Sequence[str]] = None) -> Events: ...
