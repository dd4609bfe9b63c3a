"""A read-only mapping that can be hashed, for the fields of the frozen results."""

from __future__ import annotations

from typing import Any, Iterable, Iterator, Mapping, TypeVar, Union

K = TypeVar("K")
V = TypeVar("V")


class FrozenMapping(Mapping[K, V]):
    """A dict that cannot change, equal to a dict of the same items, and hashable."""

    __slots__ = ("_items",)

    def __init__(self, items: Union[Mapping[K, V], Iterable[tuple[K, V]]] = ()) -> None:
        self._items: dict[K, V] = dict(items)

    def __getitem__(self, key: K) -> V:
        return self._items[key]

    def __iter__(self) -> Iterator[K]:
        return iter(self._items)

    def __len__(self) -> int:
        return len(self._items)

    def __hash__(self) -> int:
        return hash(frozenset(self._items.items()))

    def __eq__(self, other: Any) -> bool:
        if isinstance(other, Mapping):
            return self._items == dict(other.items())
        return NotImplemented

    def __repr__(self) -> str:
        return repr(self._items)
